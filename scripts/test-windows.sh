#!/usr/bin/env bash
# Cross-builds the Windows plug-in and checks it under Wine: the host-level tests (factory
# identity and class IDs, parameters, state round trip, audio through the host; the CLAP through
# our own CLAP host) and the update check's tests (WinINet), then the demo clip rendered by the
# Windows build (VST3 and CLAP) against the Linux build's render of the same clip, the plug-in window's snapshots against Linux's, and the
# industry's validators on the Windows bundle.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
win="$root/build/windows"
# shellcheck source=scripts/render-check.sh
source "$root/scripts/render-check.sh"
# shellcheck source=scripts/wine-session.sh
source "$root/scripts/wine-session.sh"

"$root/scripts/build-windows.sh"
"$root/scripts/build.sh" release

# A Wine configuration of the build's own; JUCE's message loop needs a window system, also in
# a console program.
start_wine_session "$win"
# Starting Wine is most of a short test's time: one server stays up for every program of the
# check. Its background processes start here, away from the pipes that ctest reads a test's
# output through, which they would otherwise hold open.
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot > /dev/null 2>&1

echo "=== Windows host and update-check tests under Wine ==="
# Now and then a test program fails to start under Wine at all (failed after 0.00 s, no output);
# a test that fails is run once more, and only a second failure counts.
(cd "$win" && { ctest --output-on-failure --timeout 600 \
    || { echo "Running the failed tests once more"; ctest --rerun-failed --output-on-failure --timeout 600; }; })

echo "=== Demo clip: Windows renders against Linux renders ==="
out="$win/render-check"
windows_plugin="$(winepath -w "$win/QyxMarlune_artefacts/Release/VST3/Qyx Marlune.vst3")"
render_windows() {
    # shellcheck disable=SC2086 # the setting is a list of options
    wine "$win/tools/marlune-render.exe" --plugin "$windows_plugin" $1 \
        "$(winepath -w "$2")" "$(winepath -w "$3")" > /dev/null
}
compare_renders "$out" windows render_windows

echo "=== Demo clip: the Windows CLAP's renders (our CLAP host) against Linux renders ==="
windows_clap="$(winepath -w "$win/QyxMarlune_artefacts/Release/CLAP/Qyx Marlune.clap")"
render_windows_clap() {
    # shellcheck disable=SC2086 # the setting is a list of options
    wine "$win/tools/marlune-render.exe" --plugin "$windows_clap" $1 \
        "$(winepath -w "$2")" "$(winepath -w "$3")" > /dev/null
}
compare_renders "$win/render-check-clap" windows-clap render_windows_clap

echo "=== Plug-in window: Windows snapshots against Linux snapshots ==="
# The pictures (our own Windows libpng, libjpeg and zlib decode them) must match to the pixel;
# text differs only by the platforms' glyph hinting at small sizes, about 1 % RMSE.
"$root/build/release/tools/marlune-snapshot" "$out/snapshots-linux" > /dev/null
wine "$win/tools/marlune-snapshot.exe" "$(winepath -w "$out/snapshots-windows")" > /dev/null
for png in "$out"/snapshots-linux/*.png; do
    name="$(basename "$png")"
    rmse="$({ compare -metric RMSE "$png" "$out/snapshots-windows/$name" null: 2>&1 > /dev/null || true; } | sed -n 's/.*(\(.*\)).*/\1/p')"
    awk -v rmse="$rmse" -v name="$name" 'BEGIN {
        printf "  %-36s RMSE %s\n", name, (rmse == "" ? "(no Windows snapshot)" : rmse)
        exit !(rmse != "" && rmse + 0 <= 0.03) }'
done

# The Windows bundle carries the Linux build's snapshots, as the packages do, then the industry's
# validators check it under Wine in this session.
snapshots="QyxMarlune_artefacts/Release/VST3/Qyx Marlune.vst3/Contents/Resources/Snapshots"
mkdir -p "$win/$snapshots"
cp "$root/build/release/$snapshots"/*.png "$win/$snapshots/"
"$root/scripts/check-conformance.sh" windows
