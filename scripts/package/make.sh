#!/usr/bin/env bash
# Installs what is needed, builds the Linux release and the Windows cross-build (only what is
# missing or out of date), and writes the release artefacts into dist/:
#   QyxMarlune-VERSION-windows-x64-setup.exe  NSIS installer of the VST3 bundle and the CLAP
#   qyx-marlune_VERSION_amd64.deb             Debian package (VST3, CLAP, LV2, application, renderer)
#   QyxMarlune-VERSION-linux-x64.tar.gz       the same programs to copy by hand
#   SHA256SUMS
# Each carries the user manual (scripts/build/manual.sh): the PDF, and on Linux the HTML page too.
# The installer script, man pages and package texts are the files beside this script.
# Usage: make.sh  (as root the first time, to install the packaging tools)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/lib/packages.sh
source "$here/../lib/packages.sh"
root="$marlune_root"
dist="$package_dist"
stage="$package_stage"
start=$SECONDS

maintainer="Calvenro <packages@calvenro.com>"
# Archives carry the time of the last commit, so the same commit packs the same files.
SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)"
export SOURCE_DATE_EPOCH

clap_targets=(QyxMarlune_CLAP)

"$root/scripts/setup.sh" windows
"$root/scripts/build/native.sh" release QyxMarlune_VST3 QyxMarlune_LV2 QyxMarlune_Standalone marlune-render marlune-snapshot "${clap_targets[@]}"
"$root/scripts/build/windows.sh" QyxMarlune_VST3 "${clap_targets[@]}"
load_facts release
version="$MARLUNE_VERSION"
package_names "$version"
windows_vst3="$(build_fact windows MARLUNE_VST3)"
windows_clap="$(build_fact windows MARLUNE_CLAP)"
echo "=== Packaging Qyx Marlune $version (builds ready after $((SECONDS - start)) s) ==="

rm -rf "$stage" "$dist"
mkdir -p "$stage/linux" "$stage/windows" "$dist"
"$root/scripts/build/manual.sh" "$stage/manual"
manual="$package_manual"

# Files and folders as a package installs them, whatever the umask.
normalise() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -exec chmod 0644 {} +
}
strip_binary() {
    strip --remove-section=.comment --remove-section=.note --strip-unneeded "$1"
}

# --- The bundles' snapshots and the Windows folder icon ----------------------------------------
# The Linux build draws them into its bundle; the Windows bundle takes the same pictures: the
# Windows check shows both builds paint them identically, and drawing under Wine would make
# packaging need a Wine set-up.
snapshots="$MARLUNE_VST3/Contents/Resources/Snapshots"

convert -size 256x256 xc:none -fill '#1c1c1e' -draw 'roundrectangle 0,0 255,255 44,44' \
    \( "$root/assets/calvenro_logo.png" -strip -resize 224x224 \) -gravity center -composite \
    -strip -depth 8 "$stage/icon-256.png"
convert "$stage/icon-256.png" -define icon:auto-resize=256,64,48,32,16 "$stage/PlugIn.ico"
# The installer's welcome and finish pages show the logo down their left side.
convert -size 164x314 xc:'#1c1c1e' \( "$root/assets/calvenro_logo.png" -strip -resize 136x \) -gravity center -composite \
    -alpha off -type truecolor "BMP3:$stage/installer-side.bmp"

cp -R "$MARLUNE_VST3" "$MARLUNE_LV2" "$stage/linux/"
cp "$MARLUNE_STANDALONE" "$stage/linux/qyx-marlune"
cp "$MARLUNE_TOOLS_DIR/marlune-render" "$stage/linux/marlune-render"
binaries=("$stage/linux/Qyx Marlune.vst3/Contents/x86_64-linux/Qyx Marlune.so" "$stage/linux/Qyx Marlune.lv2/libQyx Marlune.so"
          "$stage/linux/qyx-marlune" "$stage/linux/marlune-render")
if [[ ${#clap_targets[@]} -gt 0 ]]; then
    cp "$MARLUNE_CLAP" "$stage/linux/"
    binaries+=("$stage/linux/Qyx Marlune.clap")
fi
normalise "$stage/linux"
for binary in "${binaries[@]}"; do
    strip_binary "$binary"
done
chmod 0755 "$stage/linux/qyx-marlune" "$stage/linux/marlune-render"

cp -R "$windows_vst3" "$stage/windows/"
mkdir -p "$stage/windows/Qyx Marlune.vst3/Contents/Resources"
cp -R "$snapshots" "$stage/windows/Qyx Marlune.vst3/Contents/Resources/"
# The module information lists those pictures too: the Linux bundle's, whose factory answers the
# same as the Windows module's (Conformance.VST3Interface.ModuleInfo checks each against its own).
cp "$MARLUNE_VST3/Contents/Resources/moduleinfo.json" "$stage/windows/Qyx Marlune.vst3/Contents/Resources/"
cp "$stage/PlugIn.ico" "$stage/windows/Qyx Marlune.vst3/"
printf '[.ShellClassInfo]\r\nIconResource=PlugIn.ico,0\r\n' > "$stage/windows/Qyx Marlune.vst3/desktop.ini"
[[ ${#clap_targets[@]} -eq 0 ]] || cp "$windows_clap" "$stage/windows/"
normalise "$stage/windows"

# --- Licence and credits, with the full licence texts ----------------------------------------
licence_texts() {
    printf '\n\nSOURCE SANS 3: SIL OPEN FONT LICENSE\n====================================\n\n'
    cat "$root/deps/fonts/LICENSE.md"
    printf '\n\nGNU GENERAL PUBLIC LICENSE, VERSION 3\n=====================================\n\n'
    cat /usr/share/common-licenses/GPL-3
}
{ cat "$root/LICENSE"; licence_texts; } > "$stage/LICENSE.txt"

# The Windows credits name the versions of the libraries built into the plug-in: the image
# libraries follow Debian's security updates (scripts/build/windows-deps.sh records which).
[[ -s "$windows_image_sources" ]] || { echo "make.sh: $windows_image_sources is missing" >&2; exit 1; }
read -r png_pin jpeg_pin < "$windows_image_sources"
{
    cat "$root/LICENSE"
    echo
    echo "The Windows plug-in contains libpng and libjpeg-turbo built from Debian's source" \
        "packages ${png_pin/=/ } and ${jpeg_pin/=/ }, and zlib from Debian's libz-mingw-w64-dev" \
        "$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)." | fold -s -w 78 | sed 's/ *$//'
    licence_texts
} | tr -d '\r' | sed 's/$/\r/' > "$stage/LICENSE-windows.txt"

# --- Debian package ---------------------------------------------------------------------------
deb="$stage/deb"
doc="$deb/usr/share/doc/qyx-marlune"
mkdir -p "$deb/DEBIAN" "$deb/usr/bin" "$deb/usr/lib/vst3" "$deb/usr/lib/lv2" "$doc" "$deb/usr/share/doc-base" \
    "$deb/usr/share/man/man1" "$deb/usr/share/applications" "$deb/usr/share/icons/hicolor/256x256/apps"
cp -R "$stage/linux/Qyx Marlune.vst3" "$deb/usr/lib/vst3/"
cp -R "$stage/linux/Qyx Marlune.lv2" "$deb/usr/lib/lv2/"
shlibs_clap=()
formats="VST3 and LV2 plug-ins" summary="VST3, LV2"
folders="/usr/lib/vst3, /usr/lib/lv2"
if [[ ${#clap_targets[@]} -gt 0 ]]; then
    mkdir -p "$deb/usr/lib/clap"
    cp "$stage/linux/Qyx Marlune.clap" "$deb/usr/lib/clap/"
    shlibs_clap=(-e"$deb/usr/lib/clap/Qyx Marlune.clap")
    formats="VST3, CLAP and LV2 plug-ins" summary="VST3, CLAP, LV2"
    folders="/usr/lib/vst3, /usr/lib/clap, /usr/lib/lv2"
fi
cp -p "$stage/linux/qyx-marlune" "$stage/linux/marlune-render" "$deb/usr/bin/"
cp "$here/qyx-marlune.desktop" "$deb/usr/share/applications/"
cp "$stage/icon-256.png" "$deb/usr/share/icons/hicolor/256x256/apps/qyx-marlune.png"
for page in marlune-render.1 qyx-marlune.1; do
    gzip -9n < "$here/$page" > "$deb/usr/share/man/man1/$page.gz"
done
sed "s/@MAINTAINER@/$maintainer/" "$here/changelog" | gzip -9n > "$doc/changelog.gz"
cp "$manual.html" "$manual.pdf" "$doc/"
cp "$here/qyx-marlune-manual.doc-base" "$deb/usr/share/doc-base/qyx-marlune-manual"
{
    sed -e "s/@MAINTAINER@/$maintainer/" -e "s/@JUCE_VERSION@/$(dpkg-query -W -f='${Version}' juce-modules-source)/" "$here/copyright"
    # The OFL's own text, from its heading on, as a copyright file's indented paragraph.
    sed -n '/^SIL OPEN FONT LICENSE/,$p' "$root/deps/fonts/LICENSE.md" | sed -e 's/^[[:space:]]*$/./' -e 's/^/ /'
} > "$doc/copyright"
normalise "$deb"
chmod 0755 "$deb/usr/bin/qyx-marlune" "$deb/usr/bin/marlune-render"

# dpkg-shlibdeps reads the package list from a debian/control of its own.
mkdir -p "$stage/shlibdeps/debian"
printf 'Source: qyx-marlune\n\nPackage: qyx-marlune\nArchitecture: amd64\n' > "$stage/shlibdeps/debian/control"
depends="$(cd "$stage/shlibdeps" && dpkg-shlibdeps -O \
    -e"$deb/usr/bin/qyx-marlune" -e"$deb/usr/bin/marlune-render" \
    -e"$deb/usr/lib/vst3/Qyx Marlune.vst3/Contents/x86_64-linux/Qyx Marlune.so" \
    -e"$deb/usr/lib/lv2/Qyx Marlune.lv2/libQyx Marlune.so" "${shlibs_clap[@]}" 2> "$stage/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p')"
[[ -n "$depends" ]] || { cat "$stage/shlibdeps.log" >&2; echo "make.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

cat > "$deb/DEBIAN/control" << EOF
Package: qyx-marlune
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$deb" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Description: stereo widener audio plug-in ($summary, standalone)
 Qyx Marlune by Calvenro widens a stereo signal: each channel runs through a
 short delay of its own, the delayed pair is recombined as mid and side with
 an adjustable share of side signal and mixed with the direct signal. Two
 knobs (Intensidad, Apertura), a bypass switch and a correlation lamp that
 shows the mono compatibility of the result.
 .
 This package installs the $formats where hosts look
 for them ($folders), the standalone
 application qyx-marlune and the command marlune-render, which renders
 audio files through the plug-in.
EOF
(cd "$deb" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$deb/DEBIAN/md5sums"
chmod 0644 "$deb/DEBIAN/control" "$deb/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$deb" "$dist/$deb_file" > /dev/null

# --- Linux tarball ----------------------------------------------------------------------------
name="$tarball_name"
mkdir -p "$stage/tar/$name"
cp -R "$stage/linux/." "$stage/tar/$name/"
cp "$stage/LICENSE.txt" "$manual.html" "$manual.pdf" "$stage/tar/$name/"
depends_list="$(sed -e 's/, /\n/g' <<< "$depends" | sed 's/^/    /')" version="$version" \
    clap="${#clap_targets[@]}" \
    awk '{ gsub(/@VERSION@/, ENVIRON["version"]) } $0 == "@DEPENDS@" { print ENVIRON["depends_list"]; next }
         /^@CLAP@/ { if (ENVIRON["clap"] > 0) print substr($0, 7); next }
         /^@NOCLAP@/ { if (ENVIRON["clap"] == 0) print substr($0, 9); next } { print }' \
    "$here/INSTALL-linux.txt" > "$stage/tar/$name/INSTALL.txt"
chmod 0644 "$stage/tar/$name/LICENSE.txt" "$stage/tar/$name/INSTALL.txt" "$stage/tar/$name"/qyx-marlune-manual.*
tar -C "$stage/tar" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" \
    | gzip -9n > "$dist/$tarball_file"

# --- Windows installer ------------------------------------------------------------------------
with_clap=()
[[ ${#clap_targets[@]} -eq 0 ]] || with_clap=(-DCLAP="$stage/windows/Qyx Marlune.clap")
makensis -V2 -INPUTCHARSET UTF8 \
    -DVERSION="$version" "${with_clap[@]}" \
    -DBUNDLE="$stage/windows/Qyx Marlune.vst3" \
    -DLICENSE="$stage/LICENSE-windows.txt" \
    -DMANUAL="$manual.pdf" \
    -DICON="$stage/PlugIn.ico" \
    -DSIDE_BITMAP="$stage/installer-side.bmp" \
    -DOUTFILE="$dist/$setup_file" \
    "$here/installer.nsi"

(cd "$dist" && sha256sum -- *.exe *.deb *.tar.gz > SHA256SUMS)
echo "Artefacts in $dist after $((SECONDS - start)) s:"
(cd "$dist" && ls -l --time-style=+ -- * | awk '{ printf "  %10d  %s\n", $5, $NF }')
