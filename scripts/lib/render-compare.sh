# shellcheck shell=bash
# Sourced by the test scripts: the demo clip rendered at two settings through the release build
# and through another build, each pair compared with marlune-wav-compare.
#
# compare_renders OUT NAME RENDER [compare options]
#   RENDER SETTING IN OUT renders IN into OUT through the other build at SETTING (a list of
#   marlune-render options); its renders are OUT/NAME-*.wav beside OUT/release-*.wav.
# shellcheck source=scripts/lib/facts.sh
source "$(dirname "${BASH_SOURCE[0]}")/facts.sh"
compare_renders() {
    local out="$1" name="$2" render="$3" tools plugin
    shift 3
    tools="$(build_fact release MARLUNE_TOOLS_DIR)"
    plugin="$(build_fact release MARLUNE_VST3)"

    rm -rf "$out"
    mkdir -p "$out"
    "$tools/marlune-render" --demo "$out" --plugin "$plugin" > /dev/null
    local clip="$out/demo-input.wav" setting file

    # The demo's own setting, then an uneven one in odd-sized blocks.
    for setting in "--intensity 8 --apertura 10 --block-size 512" "--intensity 3.7 --apertura 5.5 --block-size 333"; do
        file="$(echo "$setting" | tr -d ' -' | tr '.' '_').wav"
        echo "Setting: $setting"
        # shellcheck disable=SC2086 # the setting is a list of options
        "$tools/marlune-render" --plugin "$plugin" $setting "$clip" "$out/release-$file" > /dev/null
        "$render" "$setting" "$clip" "$out/$name-$file"
        "$tools/marlune-wav-compare" "$@" "$out/release-$file" "$out/$name-$file"
    done
}
