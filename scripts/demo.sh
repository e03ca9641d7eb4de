#!/usr/bin/env bash
# The main job: installs what is needed, builds, installs the plug-ins for this
# user (VST3, LV2, CLAP), shows what a DAW sees when it loads the installed VST3 and
# CLAP, renders a demo clip through the VST3 (with a picture of the input's and the output's
# stereo image beside its report), and writes PNG snapshots of the plug-in's window next to
# the rendered audio. Output goes to out/demo (or the folder given as argument).
set -euo pipefail

# shellcheck source=scripts/lib/facts.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/facts.sh"
outdir="$(realpath -m "${1:-$marlune_root/out/demo}")"
"$marlune_root/scripts/setup.sh"
"$marlune_root/scripts/build/native.sh" release
load_facts release
require_built VST3 LV2 CLAP

# Each format into the user folder hosts scan for it, replacing any earlier copy.
install_for_user() { # ARTEFACT FOLDER
    mkdir -p "$2"
    rm -rf "${2:?}/$(basename "$1")"
    cp -R "$1" "$2/"
    echo "Installed $2/$(basename "$1")"
}
install_for_user "$MARLUNE_VST3" "$HOME/.vst3"
install_for_user "$MARLUNE_LV2" "$HOME/.lv2"
install_for_user "$MARLUNE_CLAP" "$HOME/.clap"
plugin="$HOME/.vst3/$(basename "$MARLUNE_VST3")"

echo
"$MARLUNE_TOOLS_DIR/marlune-host" --plugin "$plugin"
echo
"$MARLUNE_TOOLS_DIR/marlune-host" --clap "$HOME/.clap/$(basename "$MARLUNE_CLAP")"
echo
"$MARLUNE_TOOLS_DIR/marlune-render" --demo "$outdir" --plugin "$plugin"
echo
echo "Snapshots of the plug-in window:"
"$MARLUNE_TOOLS_DIR/marlune-snapshot" "$outdir"
