#!/usr/bin/env bash
# Installs what is needed and cross-builds the 64-bit Windows plug-in with mingw-w64:
# build/windows/QyxMarlune_artefacts/Release/VST3/Qyx Marlune.vst3, with the Windows test
# host and renderer beside it (build/windows/tests, build/windows/tools).
# Usage: build-windows.sh [TARGET...]  (every target unless some are named)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build/windows"

"$root/scripts/setup.sh" windows
"$root/scripts/build-windows-deps.sh" "$dir/deps"

# JUCE comes from Debian's package, found where the package put its CMake files.
juce_config="$(dpkg -L juce-modules-source | grep '/JUCEConfig\.cmake$' | head -n 1)"

start=$SECONDS
cmake -S "$root" -B "$dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DMARLUNE_FORMATS=VST3 \
    -DMARLUNE_WINDOWS_PREFIX="$dir/deps/prefix" \
    -DJUCE_DIR="$(dirname "$juce_config")" > /dev/null
targets=()
[[ $# -eq 0 ]] || targets=(--target "$@")
cmake --build "$dir" "${targets[@]}"

bundle="$dir/QyxMarlune_artefacts/Release/VST3/Qyx Marlune.vst3"
module="$bundle/Contents/x86_64-win/Qyx Marlune.vst3"
echo "Windows plug-in built in $((SECONDS - start)) s: $bundle"
echo "  module $(stat -c %s "$module") bytes, imports:" \
    $(x86_64-w64-mingw32-objdump -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -f | tr '\n' ' ')
