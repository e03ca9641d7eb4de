#!/usr/bin/env bash
# Redraws the five pictures in assets/ from tools/artwork: builds the generator
# (a project of its own, in build/artwork), renders lossless PNGs and encodes them
# into the exact formats the plug-in embeds. Needs ImageMagick and Debian's
# icc-profiles-free (sRGB profile), plus what fetch-fonts.sh needs.
#
#   scripts/build/make-artwork.sh
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$repo/build/artwork"
assets="$repo/assets"
profile="${MARLUNE_SRGB_PROFILE:-/usr/share/color/icc/sRGB.icc}"

command -v convert >/dev/null || { echo "make-artwork: ImageMagick is needed (apt-get install imagemagick)" >&2; exit 1; }
[ -f "$profile" ] || { echo "make-artwork: no sRGB profile at $profile (apt-get install icc-profiles-free)" >&2; exit 1; }

"$repo/scripts/build/fetch-fonts.sh"

cmake -S "$repo/tools/artwork" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j2 marlune-artwork

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/marlune-artwork_artefacts/Release/marlune-artwork" "$repo/deps/fonts" "$work"

# No dates or other extra chunks, so the same drawing always gives the same bytes.
# (ImageMagick 6 drops the iCCP chunk when zTXt is excluded too, and with -strip.)
volatile="date,tIME,tEXt,iTXt,gAMA,cHRM,sRGB,bKGD,vpAg,oFFs"

# Progressive baseline-free JPEG, three 8-bit components, no chroma subsampling.
jpeg()
{
    convert "$work/$1.png" -strip -type TrueColor -depth 8 \
        -sampling-factor 1x1,1x1,1x1 -interlace Plane -quality 92 "$assets/$1.jpg"
}

# 8-bit RGBA PNG carrying the sRGB profile; "with-size" adds a physical-size chunk (72 dpi).
png()
{
    local exclude="$volatile,pHYs" size=()
    if [ "${2:-}" = with-size ]; then
        exclude="$volatile"
        size=(-units PixelsPerInch -density 72)
    fi
    convert "$work/$1.png" +profile '*' -profile "$profile" "${size[@]}" \
        -define png:exclude-chunk="$exclude" -define png:compression-level=9 "PNG32:$assets/$1.png"
}

jpeg background_texture
png calvenro_logo
png knob_metallic
jpeg panel_trasero
png advertencia with-size

for file in background_texture.jpg calvenro_logo.png knob_metallic.png panel_trasero.jpg advertencia.png; do
    printf '%-24s %8d bytes\n' "$file" "$(stat -c %s "$assets/$file")"
done
