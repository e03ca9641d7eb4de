#!/bin/sh
# Instructions per editor paint, counted by callgrind (repeatable where timings are not):
# a full paint, the repaint of a turned knob's area and of a lamp tick's area, at three
# window widths, with the panel's paint cache on and off.
# Usage: scripts/measure/editor-instructions.sh [build-dir] [widths...]
set -eu
build=${1:-build/release}
[ $# -gt 0 ] && shift
widths=${*:-500 1320 2640}
tool="$build/tools/marlune-editor-timing"
[ -x "$tool" ] || { echo "editor-instructions: build $tool first (ninja -C $build marlune-editor-timing)" >&2; exit 1; }
command -v valgrind > /dev/null || { echo "editor-instructions: valgrind is not installed" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for width in $widths; do
    for what in full knob lamp; do
        for mode in uncached cached; do
            paints=$(valgrind --tool=callgrind --callgrind-out-file="$out/run.out" \
                --toggle-collect='*countedPaints*' "$tool" --count "$what" "$width" "$mode" 5 2> "$out/run.log" |
                sed -n 's/^paints //p')
            total=$(sed -n 's/.*Collected : *//p' "$out/run.log")
            awk -v w="$width" -v what="$what" -v m="$mode" -v t="$total" -v p="$paints" \
                'BEGIN { printf "%4d wide  %-4s %-8s %8.2f M instructions per paint\n", w, what, m, t / p / 1e6 }'
        done
    done
done
