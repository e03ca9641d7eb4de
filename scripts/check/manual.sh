#!/usr/bin/env bash
# Builds the user manual (scripts/build/manual.sh) and checks what a reader gets: every picture
# the text names was drawn and is in both the HTML page and the PDF, every link inside the
# manual leads somewhere, the PDF is A4, set only in Source Sans 3, has a plausible number of
# pages, none of them blank, and names every control as the panel does. CTest runs it on the
# release build (ctest -L manual).
#   manual.sh [--build DIR] [OUTDIR]   (default build/manual; --build as for scripts/build/manual.sh)
# Without the tools that make or read the manual it says which in one line and exits with 77,
# which CTest counts as skipped.
set -euo pipefail

# shellcheck source=scripts/lib/facts.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/facts.sh"
root="$marlune_root"
build=()
if [[ "${1:-}" == --build ]]; then
    build=(--build "${2:?manual.sh: --build needs a build folder}")
    shift 2
fi
out="$(realpath -m "${1:-$root/build/manual}")"
work="$out/work"
html="$out/qyx-marlune-manual.html"
pdf="$out/qyx-marlune-manual.pdf"
min_pages=12
max_pages=24
start=$SECONDS

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in pandoc weasyprint pdfinfo pdffonts pdfimages pdftoppm pdftotext identify convert; do
    command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done

"$root/scripts/build/manual.sh" "${build[@]}" "$out"

echo "=== Pictures ==="
mapfile -t pictures < <(cat "$root"/docs/manual/[0-9][0-9]-*.md | grep -o '](pictures/[^)]*)' | sed 's/^](\(.*\))$/\1/' | sort -u)
(( ${#pictures[@]} >= 10 )) || fail "the text names only ${#pictures[@]} pictures: ${pictures[*]}"
for picture in "${pictures[@]}"; do
    [[ -s "$work/$picture" ]] || fail "$picture is missing or empty"
    size="$(identify -format '%w %h' "$work/$picture" 2> /dev/null)" || fail "$picture is not a picture"
    read -r width height <<< "$size"
    (( width >= 100 && height >= 100 )) || fail "$picture is only $width x $height pixels"
done
references="$(cat "$root"/docs/manual/[0-9][0-9]-*.md | grep -o '](pictures/[^)]*)' | wc -l)"
images="$(grep -o '<img ' "$html" | wc -l)"
[[ "$images" == "$references" ]] || fail "the HTML page shows $images pictures, the text names $references"
! grep -q '<img [^>]*src="[^d]' "$html" || fail "the HTML page refers to pictures outside itself"
grep -q '@font-face' "$html" && ! grep -q 'url(fonts/' "$html" || fail "the HTML page does not carry its fonts inside it"
in_pdf="$(pdfimages -list "$pdf" | awk 'NR > 2 && $3 == "image"' | wc -l)"
(( in_pdf >= ${#pictures[@]} )) || fail "the PDF holds $in_pdf pictures, the text names ${#pictures[@]}"
echo "  ${#pictures[@]} pictures drawn, all in the HTML page ($images) and the PDF ($in_pdf)"

echo "=== Links ==="
for page in "$html" "$work/manual.html"; do
    mapfile -t targets < <(grep -o '<a [^>]*href="[^"]*"' "$page" | sed 's/^.*href="\(.*\)"$/\1/' | sort -u)
    for target in "${targets[@]}"; do
        [[ "$target" == "#"* ]] || fail "$(basename "$page") links outside the manual: $target"
        grep -q "id=\"${target#\#}\"" "$page" || fail "$(basename "$page") links to $target, which does not exist"
    done
done
echo "  ${#targets[@]} links inside the manual, all resolve"

echo "=== PDF ==="
info="$(pdfinfo "$pdf")"
pages="$(sed -n 's/^Pages: *//p' <<< "$info")"
(( pages >= min_pages && pages <= max_pages )) || fail "the PDF has $pages pages, expected $min_pages to $max_pages"
grep -q '^Page size:.*(A4)' <<< "$info" || fail "the PDF is not A4: $(grep '^Page size' <<< "$info")"
fonts="$(pdffonts "$pdf" | tail -n +3)"
[[ -n "$fonts" ]] || fail "the PDF uses no fonts"
while read -r name _ ; do
    [[ "$name" == *+Source-Sans-3* ]] || fail "the PDF uses the font $name"
done <<< "$fonts"
awk '$(NF-4) != "yes" { exit 1 }' <<< "$fonts" || fail "the PDF does not embed every font: $fonts"

# Each page as a reader sees it: none may be blank between its running header and footer.
pdftoppm -r 20 -gray "$pdf" "$work/page"
for page in "$work"/page-*.pgm; do
    ink="$(convert "$page" -gravity center -crop 100%x80%+0+0 -format '%[fx:minima < 0.8]' info:)"
    [[ "$ink" == 1 ]] || fail "page $(basename "$page" .pgm | sed 's/^page-0*//') of the PDF is blank"
done

text="$(pdftotext -enc UTF-8 "$pdf" - | tr -s ' \n' '  ')"
for words in "Intensidad" "Apertura" "Bypass" "BYPASS" "Compatibilidad mono" "Qyx Marlune" "Calvenro" \
             "VST3" "CLAP" "LV2" "https://calvenro.com/api/check_version.php" "Qyx_version_cache.json"; do
    grep -qF -- "$words" <<< "$text" || fail "the PDF's text lacks '$words'"
done
echo "  $pages pages, A4, Source Sans 3 only, no blank page; names every control"
echo "=== Manual checked in $((SECONDS - start)) s ==="
