#!/usr/bin/env bash
# Installs what is needed and cross-builds the 64-bit Windows plug-in with mingw-w64 into
# build/windows, with the Windows test host and renderer beside it (build/windows/tests,
# build/windows/tools); build/windows/build-facts.sh says where each bundle is.
# Usage: windows.sh [TARGET...]  (every target unless some are named)
set -euo pipefail

# shellcheck source=scripts/lib/facts.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/facts.sh"
dir="$marlune_root/build/windows"

"$marlune_root/scripts/setup.sh" windows
"$marlune_root/scripts/build/windows-deps.sh" "$dir/deps"

# JUCE comes from Debian's package, found where the package put its CMake files.
juce_config="$(dpkg -L juce-modules-source | grep '/JUCEConfig\.cmake$' | head -n 1)"

start=$SECONDS
cmake -S "$marlune_root" -B "$dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$marlune_root/cmake/MinGW-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DMARLUNE_FORMATS= \
    -DMARLUNE_WINDOWS_PREFIX="$dir/deps/prefix" \
    -DJUCE_DIR="$(dirname "$juce_config")" > /dev/null
targets=()
[[ $# -eq 0 ]] || targets=(--target "$@")
cmake --build "$dir" "${targets[@]}"

load_facts "$dir"
module="$MARLUNE_VST3/Contents/x86_64-win/$(basename "$MARLUNE_VST3")"
echo "Windows plug-in built in $((SECONDS - start)) s: $MARLUNE_VST3"
# shellcheck disable=SC2046 # one line of names
echo "  module $(stat -c %s "$module") bytes, imports:" \
    $(x86_64-w64-mingw32-objdump -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -f | tr '\n' ' ')
