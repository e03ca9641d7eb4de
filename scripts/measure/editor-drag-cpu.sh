#!/usr/bin/env bash
# End to end: the standalone app in its own Xvfb display, a knob dragged with xdotool in
# one-pixel steps, the app's CPU time read from /proc. Prints the CPU per mouse move for
# each window width and the idle CPU of the open window.
# Usage: scripts/measure/editor-drag-cpu.sh [build-dir] [widths...]   (default: 500 1320 2640)
set -euo pipefail

# shellcheck source=scripts/lib/facts.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/facts.sh"
build=${1:-build/release}
[ $# -gt 0 ] && shift
widths=${*:-500 1320 2640}
load_facts "$(realpath "$build")"
app="${MARLUNE_STANDALONE:-}"
[ -x "$app" ] || { echo "editor-drag-cpu: build the standalone app first (cmake --build $build --target QyxMarlune_Standalone)" >&2; exit 1; }
for tool in xvfb-run xdotool; do
    command -v "$tool" > /dev/null || { echo "editor-drag-cpu: $tool is not installed (scripts/setup.sh)" >&2; exit 1; }
done

if [ -z "${MARLUNE_DRAG_INNER:-}" ]; then
    exec env MARLUNE_DRAG_INNER=1 xvfb-run -a -s "-screen 0 2800x1600x24" "$0" "$build" $widths
fi

ticks=$(getconf CLK_TCK)
moves_per_sweep=40
sweeps=4            # up and down again: the value changes on every move at every size
move_pause=0.02     # seconds between moves, about a 50 Hz mouse

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The app keeps its settings in a home of its own, so that nothing of a user's carries over.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

for width in $widths; do
    height=$((width / 2))
    HOME="$home" "$app" > /dev/null 2>&1 &
    pid=$!
    window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
    sleep 2
    xdotool windowsize "$window" "$width" "$height"
    sleep 2

    # The editor fills the window below anything the app adds on top.
    read -r wx wy ww wh < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
    top=$((wh - height))
    # The intensity knob's centre in the 1320 x 660 panel, scaled to the window.
    kx=$(awk -v w="$width" -v x="$wx" 'BEGIN { printf "%d", x + 232 * w / 1320 }')
    ky=$(awk -v w="$width" -v y="$wy" -v t="$top" 'BEGIN { printf "%d", y + t + 316 * w / 1320 }')

    idle_start=$(cpu_ticks "$pid")
    sleep 10
    idle_end=$(cpu_ticks "$pid")

    xdotool mousemove "$kx" "$ky"
    sleep 0.5
    xdotool mousedown 1
    sleep 0.2
    start=$(cpu_ticks "$pid")
    moves=0
    for ((sweep = 0; sweep < sweeps; ++sweep)); do
        for step in -1 1; do
            for ((i = 0; i < moves_per_sweep; ++i)); do
                xdotool mousemove_relative -- 0 "$step"
                sleep "$move_pause"
                moves=$((moves + 1))
            done
        done
    done
    sleep 0.5
    end=$(cpu_ticks "$pid")
    xdotool mouseup 1

    awk -v w="$width" -v h="$height" -v ww="$ww" -v wh="$wh" -v m="$moves" -v t="$ticks" \
        -v d=$((end - start)) -v i=$((idle_end - idle_start)) \
        'BEGIN { printf "%4d x %-4d (window %dx%d): %.1f ms CPU per mouse move (%d moves), idle %.1f %% of a core\n",
                 w, h, ww, wh, 1000 * d / t / m, m, 100 * i / t / 10 }'

    kill "$pid"
    wait "$pid" 2> /dev/null || true
done
