#!/usr/bin/env bash
# The main job: installs what is needed, builds, installs the plug-ins for this
# user and shows what a DAW sees when it loads the installed VST3.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release

artefacts="$root/build/release/QyxMarlune_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Qyx Marlune.vst3" "$HOME/.lv2/Qyx Marlune.lv2"
cp -R "$artefacts/VST3/Qyx Marlune.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Qyx Marlune.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Qyx Marlune.vst3 and $HOME/.lv2/Qyx Marlune.lv2"

"$root/build/release/tools/marlune-host" --plugin "$HOME/.vst3/Qyx Marlune.vst3"
