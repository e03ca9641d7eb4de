#!/usr/bin/env bash
# Unpacks the JUCE 8.0.12 source archive into the given folder after checking its SHA-256.
# The archive comes from MARLUNE_JUCE8_ARCHIVE, else ../shared/juce beside the repository.
# Usage: unpack-juce8.sh DEST   (exit 3 when there is no archive)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="${1:?usage: unpack-juce8.sh DEST}"
archive="${MARLUNE_JUCE8_ARCHIVE:-$root/../shared/juce/JUCE-8.0.12.tar.gz}"
# JUCE tag 8.0.12 cut to modules/, extras/Build/ and the top CMake files.
expected="ce2ad1dd8a38fbec934ae5d2544edfe564f496afdfb578d40c5234266623786a"

if [[ ! -f "$archive" ]]; then
    echo "unpack-juce8: no JUCE 8 archive at $archive (set MARLUNE_JUCE8_ARCHIVE)" >&2
    exit 3
fi

actual="$(sha256sum "$archive" | cut -d' ' -f1)"
if [[ "$actual" != "$expected" ]]; then
    echo "unpack-juce8: $archive has SHA-256 $actual, expected $expected" >&2
    exit 1
fi

# The stamp names the archive the tree came from; a tree without it is incomplete.
stamp="$dest/.unpacked-from"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$expected" ]]; then
    exit 0
fi

rm -rf "$dest"
mkdir -p "$dest"
tar -xzf "$archive" -C "$dest" --strip-components=1
echo "$expected" > "$stamp"
echo "unpack-juce8: JUCE 8.0.12 unpacked into $dest"
