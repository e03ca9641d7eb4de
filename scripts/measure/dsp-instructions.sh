#!/bin/sh
# Instructions per stereo frame inside processBlock, counted by callgrind (repeatable where
# timings are not). Usage: scripts/measure/dsp-instructions.sh [build-dir] [block-size]
set -eu
build=${1:-build/release}
block=${2:-512}
bench="$build/benchmarks/marlune_benchmarks"
[ -x "$bench" ] || { echo "dsp-instructions: build $bench first (ninja -C $build marlune_benchmarks)" >&2; exit 1; }
command -v valgrind > /dev/null || { echo "dsp-instructions: valgrind is not installed" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for mode in steady ramp; do
    frames=$(valgrind --tool=callgrind --callgrind-out-file="$out/$mode.out" \
        --toggle-collect='MarluneAudioProcessor::processBlock*' "$bench" --profile "$mode" "$block" 2> "$out/$mode.log" |
        sed -n 's/^frames //p')
    total=$(sed -n 's/.*Collected : *//p' "$out/$mode.log")
    awk -v m="$mode" -v b="$block" -v t="$total" -v f="$frames" \
        'BEGIN { printf "%-6s %5d-frame blocks: %.1f instructions per stereo frame (%d over %d frames)\n", m, b, t / f, t, f }'
    callgrind_annotate --inclusive=no "$out/$mode.out" 2> /dev/null | grep -E '^ *[0-9,]+ +\(' | sed -n '2,6p' | cut -c1-140
done
