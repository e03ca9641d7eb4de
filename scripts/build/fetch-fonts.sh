#!/usr/bin/env bash
# Installs Source Sans 3 (Adobe, release 3.052, SIL OFL 1.1) into deps/fonts/,
# from the pinned npm package, checking the tarball and every font against
# pinned SHA-256 sums. Does nothing when the fonts are already in place.
#
#   scripts/build/fetch-fonts.sh [destination]     (default: <repo>/deps/fonts)
set -euo pipefail

version="3.52.0"
package="source-sans@$version"
tarball_name="source-sans-$version.tgz"
tarball_sha256="49cf78ddd79b436591ee696785222b54ff28102922e3d3df297fe382d7fdfa88"

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
manifest="$repo/cmake/SourceSans3.sha256"
dest="${1:-$repo/deps/fonts}"

# The published file name for each installed name; Adobe spells the weight "Semibold".
declare -A source_of=(
    [SourceSans3-Regular.ttf]="package/TTF/SourceSans3-Regular.ttf"
    [SourceSans3-SemiBold.ttf]="package/TTF/SourceSans3-Semibold.ttf"
    [SourceSans3-Bold.ttf]="package/TTF/SourceSans3-Bold.ttf"
)

fonts_ok()
{
    (cd "$1" && sha256sum --check --status --strict "$manifest") 2>/dev/null
}

if [ -d "$dest" ] && fonts_ok "$dest"; then
    echo "fetch-fonts: Source Sans 3 already in $dest"
    exit 0
fi

command -v npm >/dev/null || { echo "fetch-fonts: npm is needed (apt-get install npm)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "fetch-fonts: fetching $package"
npm pack "$package" --ignore-scripts --silent --pack-destination "$work" >/dev/null

actual="$(sha256sum "$work/$tarball_name" | cut -d' ' -f1)"
if [ "$actual" != "$tarball_sha256" ]; then
    echo "fetch-fonts: $tarball_name has SHA-256 $actual, expected $tarball_sha256" >&2
    exit 1
fi

mkdir -p "$work/fonts"
tar -xzf "$work/$tarball_name" -C "$work" "${source_of[@]}" package/LICENSE.md
for name in "${!source_of[@]}"; do
    cp "$work/${source_of[$name]}" "$work/fonts/$name"
done

if ! fonts_ok "$work/fonts"; then
    echo "fetch-fonts: the fonts in $package do not match $manifest" >&2
    exit 1
fi

mkdir -p "$dest"
for name in "${!source_of[@]}"; do
    # Copy then rename, so an interrupted run never leaves a partial font behind.
    cp "$work/fonts/$name" "$dest/.$name.part"
    mv -f "$dest/.$name.part" "$dest/$name"
done
# The font licence travels with the fonts.
cp "$work/package/LICENSE.md" "$dest/LICENSE.md"
echo "fetch-fonts: installed Source Sans 3 into $dest"
