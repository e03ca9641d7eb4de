#!/usr/bin/env bash
# Builds the product against JUCE 8.0.12 (every format, the tests and the tools) and checks it:
# the whole test suite under a virtual display (with the VST3 bundle's moduleinfo.json against
# its factory), then the demo clip at two settings through the JUCE 8 bundle against the
# release build's renders of the same clip, which must not differ in any sample.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build/juce8"
# shellcheck source=scripts/render-check.sh
source "$root/scripts/render-check.sh"

start=$SECONDS
"$root/scripts/build.sh" juce8
echo "built in $((SECONDS - start)) s"

(cd "$dir" && xvfb-run -a -s "-screen 0 2800x1600x24" ctest --output-on-failure --timeout 600)

echo "=== Demo clip: JUCE 8 renders against the release build's renders ==="
# A no-op when the release flavour has just been built.
"$root/scripts/build.sh" release
juce8_plugin="$dir/QyxMarlune_artefacts/Release/VST3/Qyx Marlune.vst3"
render_juce8() {
    # shellcheck disable=SC2086 # the setting is a list of options
    "$dir/tools/marlune-render" --plugin "$juce8_plugin" $1 "$2" "$3" > /dev/null
}
# Same framework code paths for the sound: not one sample may differ.
compare_renders "$dir/render-check" juce8 render_juce8 --tolerance 0

"$root/scripts/check-conformance.sh" juce8
