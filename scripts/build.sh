#!/usr/bin/env bash
# Configures and builds one flavour of the tree: build.sh release|address|thread|juce8 [TARGET...]
# (every target unless some are named). juce8 builds against JUCE 8.0.12 from
# MARLUNE_JUCE8_ARCHIVE, else ../shared/juce beside the repository; the archive is checked and
# unpacked into the build folder.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
flavour="${1:-release}"
targets=()
[[ $# -le 1 ]] || targets=(--target "${@:2}")
dir="$root/build/$flavour"

case "$flavour" in
    release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
    # Sanitizer builds use clang (libFuzzer comes with it) and only the VST3 format.
    address|thread)
        args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLUNE_SANITIZER="$flavour" -DMARLUNE_FORMATS=VST3
              -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
    juce8)
        juce_tree="$dir/JUCE-8.0.12"
        "$root/scripts/unpack-juce8.sh" "$juce_tree"
        args=(-DCMAKE_BUILD_TYPE=Release -DMARLUNE_JUCE_SOURCE_DIR="$juce_tree") ;;
    *) echo "build.sh: unknown flavour '$flavour' (release, address, thread or juce8)" >&2; exit 2 ;;
esac

# Of the configure output only the framework version it found and the hardening flags.
cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" | sed -n 's/^-- \(Building against JUCE\|Hardened build\)/\1/p'
cmake --build "$dir" "${targets[@]}"
