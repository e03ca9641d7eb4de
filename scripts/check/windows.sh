#!/usr/bin/env bash
# Cross-builds the Windows plug-in and checks it under Wine: the host-level tests (factory
# identity and class IDs, parameters, state round trip, audio through the host; the CLAP through
# our own CLAP host) and the update check's tests (WinINet), then the demo clip rendered by the
# Windows build (VST3 and CLAP) against the Linux build's render of the same clip, the plug-in
# window's snapshots against Linux's, and the industry's validators on the Windows bundle when given.
set -euo pipefail

here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=scripts/lib/render-compare.sh
source "$here/../lib/render-compare.sh"
# shellcheck source=scripts/lib/wine-session.sh
source "$here/../lib/wine-session.sh"

"$marlune_root/scripts/build/windows.sh"
"$marlune_root/scripts/build/native.sh" release
load_facts windows
win="$MARLUNE_BUILD_DIR"
linux_tools="$(build_fact release MARLUNE_TOOLS_DIR)"
linux_vst3="$(build_fact release MARLUNE_VST3)"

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

# render_windows PLUGIN SETTING IN OUT: the Windows renderer through the Windows bundle PLUGIN.
render_windows() {
    # shellcheck disable=SC2086 # the setting is a list of options
    wine "$MARLUNE_TOOLS_DIR/marlune-render.exe" --plugin "$(winepath -w "$1")" $2 \
        "$(winepath -w "$3")" "$(winepath -w "$4")" > /dev/null
}
render_windows_vst3() { render_windows "$MARLUNE_VST3" "$@"; }
render_windows_clap() { render_windows "$MARLUNE_CLAP" "$@"; }
out="$win/render-check"
echo "=== Demo clip: Windows renders against Linux renders ==="
compare_renders "$out" windows render_windows_vst3
echo "=== Demo clip: the Windows CLAP's renders (our CLAP host) against Linux renders ==="
compare_renders "$win/render-check-clap" windows-clap render_windows_clap

echo "=== Plug-in window: Windows snapshots against Linux snapshots ==="
# The pictures (our own Windows libpng, libjpeg and zlib decode them) must match to the pixel;
# text differs only by the platforms' glyph hinting at small sizes, about 1 % RMSE.
"$linux_tools/marlune-snapshot" "$out/snapshots-linux" > /dev/null
wine "$MARLUNE_TOOLS_DIR/marlune-snapshot.exe" "$(winepath -w "$out/snapshots-windows")" > /dev/null
for png in "$out"/snapshots-linux/*.png; do
    name="$(basename "$png")"
    rmse="$({ compare -metric RMSE "$png" "$out/snapshots-windows/$name" null: 2>&1 > /dev/null || true; } | sed -n 's/.*(\(.*\)).*/\1/p')"
    awk -v rmse="$rmse" -v name="$name" 'BEGIN {
        printf "  %-36s RMSE %s\n", name, (rmse == "" ? "(no Windows snapshot)" : rmse)
        exit !(rmse != "" && rmse + 0 <= 0.03) }'
done

# The Windows bundle carries the Linux build's snapshots, as the packages do, then the industry's
# validators check it in this Wine session; each one not given is skipped.
snapshots="Contents/Resources/Snapshots"
mkdir -p "$MARLUNE_VST3/$snapshots"
cp "$linux_vst3/$snapshots"/*.png "$MARLUNE_VST3/$snapshots/"
echo "=== Conformance under Wine ==="
failed=0
for check in pluginval-wine vst3-validator-wine; do
    status=0
    "$here/conformance.sh" "$check" "$win/conformance/$check" "$MARLUNE_VST3" || status=$?
    [[ $status -eq 0 || $status -eq 77 ]] || failed=1
done
exit "$failed"
