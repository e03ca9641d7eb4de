#!/usr/bin/env bash
# Installs everything needed to build, test and run Qyx Marlune on Debian 12 (run as root).
# Usage: setup.sh [windows]  (windows: also the Windows cross compiler, Wine and the packaging tools)
set -euo pipefail

# The one list of Debian packages the project needs.
packages=(
    build-essential cmake ninja-build ccache pkg-config git
    clang libclang-rt-14-dev
    juce-modules-source
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils xdotool valgrind fonts-dejavu-core
    imagemagick icc-profiles-free
    lv2-dev sordi lilv-utils dpf-source
    qtractor
    npm
    pandoc weasyprint poppler-utils
    clang-format
)
windows_packages=(
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm dpkg-dev
    wine wine64
    nsis lintian devscripts
)

case "${1:-}" in
    "") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    *) echo "setup.sh: unknown argument '$1' (windows or nothing)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# The machine image may bring its own Node.js with npm; Debian's npm is only needed without it.
if [[ " ${missing[*]} " == *" npm "* ]] && command -v npm > /dev/null; then
    missing=("${missing[@]/npm/}")
fi

if [[ -n "${missing[*]// /}" ]]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2048,SC2086 # unquoted: the emptied npm entry drops out
    apt-get install -y -qq --no-install-recommends ${missing[*]} > /dev/null
fi

"$(dirname "${BASH_SOURCE[0]}")/build/fetch-fonts.sh"
