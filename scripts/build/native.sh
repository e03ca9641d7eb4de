#!/usr/bin/env bash
# Configures and builds one flavour of the tree for this machine:
#   native.sh release|address|thread [TARGET...]   (every target unless some are named)
# build/FLAVOUR/build-facts.sh then says what was built and where.
set -euo pipefail

# shellcheck source=scripts/lib/facts.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/facts.sh"
flavour="${1:-release}"
targets=()
[[ $# -le 1 ]] || targets=(--target "${@:2}")
dir="$marlune_root/build/$flavour"

case "$flavour" in
    release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
    # Sanitizer builds use clang (libFuzzer comes with it) and only our own formats, VST3 and CLAP.
    address|thread)
        args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLUNE_SANITIZER="$flavour" -DMARLUNE_FORMATS=
              -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
    *) echo "native.sh: unknown flavour '$flavour' (release, address or thread)" >&2; exit 2 ;;
esac

# Of the configure output only the framework version it found and the hardening flags.
cmake -S "$marlune_root" -B "$dir" -G Ninja "${args[@]}" | sed -n 's/^-- \(Building against JUCE\|Hardened build\)/\1/p'
cmake --build "$dir" "${targets[@]}"
