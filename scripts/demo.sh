#!/usr/bin/env bash
# The main job: installs what is needed, builds, installs the plug-ins for this
# user (VST3, LV2, CLAP), shows what a DAW sees when it loads the installed VST3 and
# CLAP, renders a demo clip through the VST3 (with a picture of the input's and the output's
# stereo image beside its report), and writes PNG snapshots of the plug-in's window next to
# the rendered audio. Output goes to out/demo (or the folder given as argument).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
outdir="$(realpath -m "${1:-$root/out/demo}")"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release

artefacts="$root/build/release/QyxMarlune_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Qyx Marlune.vst3" "$HOME/.lv2/Qyx Marlune.lv2"
cp -R "$artefacts/VST3/Qyx Marlune.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Qyx Marlune.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Qyx Marlune.vst3 and $HOME/.lv2/Qyx Marlune.lv2"
mkdir -p "$HOME/.clap"
cp "$artefacts/CLAP/Qyx Marlune.clap" "$HOME/.clap/"
echo "Installed $HOME/.clap/Qyx Marlune.clap"
plugin="$HOME/.vst3/Qyx Marlune.vst3"

echo
"$root/build/release/tools/marlune-host" --plugin "$plugin"
echo
"$root/build/release/tools/marlune-host" --clap "$HOME/.clap/Qyx Marlune.clap"
echo
"$root/build/release/tools/marlune-render" --demo "$outdir" --plugin "$plugin"
echo
echo "Snapshots of the plug-in window:"
"$root/build/release/tools/marlune-snapshot" "$outdir"
