#!/usr/bin/env bash
# Makes the release packages (scripts/package/make.sh), checks what they hold (the package
# checks of the release build's CTest: ctest -L package), then that each installs, loads and
# uninstalls cleanly: the tarball as its instructions say (into a home folder of the check's
# own), the Debian package (installed, used and removed again; needs root) and the Windows
# installer in a fresh Wine prefix of its own. The CLAP is checked in each when the packages
# carry it (make.sh says when they do not).
set -euo pipefail

here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=scripts/lib/packages.sh
source "$here/../lib/packages.sh"
# shellcheck source=scripts/lib/wine-session.sh
source "$here/../lib/wine-session.sh"
dist="$package_dist"
work="$marlune_root/build/package-check"

"$marlune_root/scripts/package/make.sh"
"$marlune_root/scripts/build/native.sh" release marlune-host marlune-render marlune-wav-compare
"$marlune_root/scripts/build/windows.sh" marlune-render
load_facts release
version="$MARLUNE_VERSION"
package_names "$version"
tools="$MARLUNE_TOOLS_DIR"
windows_tools="$(build_fact windows MARLUNE_TOOLS_DIR)"
staged_clap="$package_stage/linux/Qyx Marlune.clap"
staged_windows_clap="$package_stage/windows/Qyx Marlune.clap"
with_clap=false
[[ ! -f "$staged_clap" ]] || with_clap=true

echo "=== What the packages hold (ctest -L package) ==="
(cd "$MARLUNE_BUILD_DIR" && ctest -L package --output-on-failure)

rm -rf "$work"
mkdir -p "$work"

# A host's view of the plug-in, with the home folder given (an empty one keeps per-user copies out).
expect_host_sees() { # HOME marlune-host's arguments...
    local home="$1" report
    shift
    report="$(HOME="$home" "$tools/marlune-host" "$@")" || fail "marlune-host $* failed"
    grep -q '^Name: *Qyx Marlune$' <<< "$report" && grep -q '^Vendor: *Calvenro$' <<< "$report" \
        && grep -q '^  Intensidad ' <<< "$report" || fail "marlune-host $* shows: $report"
    echo "  $(head -n 1 <<< "$report")"
}
mkdir -p "$work/empty-home"

# The demo clip through the build's own bundle: what every installed copy must render too.
"$tools/marlune-render" --demo "$work/reference" --plugin "$MARLUNE_VST3" > /dev/null
clip="$work/reference/demo-input.wav"
reference="$work/reference/demo-widened.wav"

echo "=== Linux tarball, installed as its INSTALL.txt says ==="
tar -C "$work" -xzf "$dist/$tarball_file"
unpacked="$work/$tarball_name"
home="$work/tarball-home"
mkdir -p "$home/.vst3" "$home/.lv2"
cp -R "$unpacked/Qyx Marlune.vst3" "$home/.vst3/"
cp -R "$unpacked/Qyx Marlune.lv2" "$home/.lv2/"
# Without --plugin the renderer takes the copy in ~/.vst3.
HOME="$home" "$unpacked/marlune-render" --intensity 8 --apertura 10 "$clip" "$work/tarball.wav" > /dev/null
"$tools/marlune-wav-compare" "$reference" "$work/tarball.wav"
expect_host_sees "$home" --lv2 "$home/.lv2/Qyx Marlune.lv2"
if $with_clap; then
    mkdir -p "$home/.clap"
    cp "$unpacked/Qyx Marlune.clap" "$home/.clap/"
    expect_host_sees "$home" --clap "$home/.clap/Qyx Marlune.clap"
    HOME="$home" "$unpacked/marlune-render" --plugin "$home/.clap/Qyx Marlune.clap" --intensity 8 --apertura 10 "$clip" "$work/tarball-clap.wav" > /dev/null
    "$tools/marlune-wav-compare" --tolerance 0 "$reference" "$work/tarball-clap.wav"
fi
# The LV2 host also scans ~/.lv2, whose copy would stand in for any other bundle asked for.
if message="$(HOME="$home" "$tools/marlune-host" --lv2 "$unpacked/Qyx Marlune.lv2" 2>&1)"; then
    fail "marlune-host loaded an LV2 bundle while another copy sits in ~/.lv2"
fi
grep -qF "$home/.lv2/Qyx Marlune.lv2" <<< "$message" || fail "unexpected error: $message"

echo "=== Debian package ==="
deb="$dist/$deb_file"
if [[ $EUID -ne 0 ]]; then
    echo "  SKIPPED installing the package: needs root"
else
    package_status() { dpkg-query -W -f='${db:Status-Status}' qyx-marlune 2> /dev/null || true; }
    if [[ "$(package_status)" != "" && "$(package_status)" != not-installed ]]; then
        fail "qyx-marlune is already installed here; remove it first (dpkg -r qyx-marlune), this check will not replace it"
    fi
    mapfile -t payload < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/$')
    for path in "${payload[@]}"; do
        # Folders such as /usr/bin are shared; any file of ours already there belongs to someone else.
        if [[ -e "$path" && ! -d "$path" ]] || [[ "$path" == *"Qyx Marlune"* && -e "$path" ]]; then
            fail "$path exists already; this check will not overwrite it"
        fi
    done
    existing() { local path; for path in "${payload[@]}"; do [[ ! -e "$path" ]] || echo "$path"; done; }
    before="$(existing)"

    # Whatever happens below, the machine is left without the package.
    remove_package() {
        if [[ "$(package_status)" != "" && "$(package_status)" != not-installed ]]; then
            dpkg --purge qyx-marlune > /dev/null || true
        fi
    }
    trap remove_package EXIT

    dpkg -i "$deb" > /dev/null
    for path in "/usr/lib/vst3/Qyx Marlune.vst3/Contents/x86_64-linux/Qyx Marlune.so" \
                "/usr/lib/lv2/Qyx Marlune.lv2/manifest.ttl" /usr/bin/qyx-marlune /usr/bin/marlune-render \
                /usr/share/applications/qyx-marlune.desktop /usr/share/icons/hicolor/256x256/apps/qyx-marlune.png \
                /usr/share/man/man1/marlune-render.1.gz /usr/share/doc/qyx-marlune/copyright \
                /usr/share/doc-base/qyx-marlune-manual; do
        [[ -e "$path" ]] || fail "the package did not install $path"
    done
    check_snapshots "/usr/lib/vst3/Qyx Marlune.vst3"
    check_manual /usr/share/doc/qyx-marlune/qyx-marlune-manual.pdf /usr/share/doc/qyx-marlune/qyx-marlune-manual.html
    expect_host_sees "$work/empty-home" --plugin "/usr/lib/vst3/Qyx Marlune.vst3"
    expect_host_sees "$work/empty-home" --lv2 "/usr/lib/lv2/Qyx Marlune.lv2"
    if $with_clap; then
        cmp -s "/usr/lib/clap/Qyx Marlune.clap" "$staged_clap" || fail "the package did not install the CLAP as /usr/lib/clap/Qyx Marlune.clap"
        expect_host_sees "$work/empty-home" --clap "/usr/lib/clap/Qyx Marlune.clap"
    fi

    # The installed renderer finds the system's plug-in when the user has none...
    HOME="$work/empty-home" /usr/bin/marlune-render --intensity 8 --apertura 10 "$clip" "$work/deb.wav" > /dev/null
    "$tools/marlune-wav-compare" "$reference" "$work/deb.wav"
    # ...and the user's own copy first: an empty bundle there makes it fail.
    mkdir -p "$work/broken-home/.vst3/Qyx Marlune.vst3"
    if message="$(HOME="$work/broken-home" /usr/bin/marlune-render "$clip" "$work/broken.wav" 2>&1)"; then
        fail "marlune-render ignored the copy in ~/.vst3"
    fi
    grep -qF "$work/broken-home/.vst3/Qyx Marlune.vst3" <<< "$message" || fail "unexpected error: $message"
    echo "  marlune-render: ~/.vst3 first, then /usr/lib/vst3"

    dpkg -r qyx-marlune > /dev/null
    trap - EXIT
    [[ "$(package_status)" == "" || "$(package_status)" == not-installed ]] || fail "dpkg -r left qyx-marlune $(package_status)"
    after="$(existing)"
    [[ "$after" == "$before" ]] || fail "dpkg -r left behind: $(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')"
    echo "  dpkg -i, load, render, dpkg -r: nothing of the package left"
fi

echo "=== Windows installer in a fresh Wine prefix ==="
setup="$dist/$setup_file"
start_wine_session "$work"

drive="$WINEPREFIX/drive_c"
bundle="$drive/Program Files/Common Files/VST3/Qyx Marlune.vst3"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Calvenro Qyx Marlune'
uninstaller='C:\Program Files\Calvenro\Qyx Marlune\Uninstall Qyx Marlune.exe'
manual_pdf="$drive/Program Files/Calvenro/Qyx Marlune/Qyx Marlune Manual.pdf"
manual_link="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Qyx Marlune Manual.lnk"
staged="$package_stage/windows/Qyx Marlune.vst3"
run_wine() { local status=0; wine "$@" || status=$?; wineserver -w; return $status; }

run_wine "$setup" /S || fail "the silent install failed"
[[ "$(listing "$bundle")" == "$(listing "$staged")" ]] || fail "the installed bundle differs from the packaged one"
# The credits name the image libraries' versions this build was made with.
read -r png_pin jpeg_pin < "$windows_image_sources"
credits="$(tr -d '\r' < "$drive/Program Files/Calvenro/Qyx Marlune/LICENSE.txt" | tr '\n' ' ')"
for pin in "$png_pin" "$jpeg_pin"; do
    grep -qF "${pin/=/ }" <<< "$credits" || fail "the installed credits do not name ${pin/=/ }"
done
echo "  credits name ${png_pin/=/ } and ${jpeg_pin/=/ }"
check_snapshots "$bundle"
[[ "$(tr -d '\r' < "$bundle/desktop.ini")" == $'[.ShellClassInfo]\nIconResource=PlugIn.ico,0' ]] || fail "wrong desktop.ini"
[[ "$(identify -format '%wx%h\n' "$bundle/PlugIn.ico")" == *256x256* ]] || fail "PlugIn.ico has no 256x256 picture"
registry="$(wine reg query "$key" /reg:64 | tr -d '\r')" || fail "no uninstall entry in the 64-bit registry"
registry_value() { sed -n "s/^ *$1 *REG_[A-Z]* *//p" <<< "$registry"; }
for expected in "Publisher=Calvenro" "DisplayName=Qyx Marlune" "DisplayVersion=$version" \
                "DisplayIcon=$uninstaller,0" "QuietUninstallString=\"$uninstaller\" /S"; do
    [[ "$(registry_value "${expected%%=*}")" == "${expected#*=}" ]] || fail "uninstall entry: ${expected%%=*} is not '${expected#*=}': $registry"
done
size_kb=$(( $(registry_value EstimatedSize) ))
(( size_kb > 0 && size_kb >= $(du -sk "$staged" | cut -f1) / 2 )) || fail "EstimatedSize $size_kb KB is not the bundle's size"
clap_installed="$drive/Program Files/Common Files/CLAP/Qyx Marlune.clap"
if $with_clap; then
    cmp -s "$clap_installed" "$staged_windows_clap" || fail "the installer did not put the CLAP into Common Files\\CLAP"
    (( size_kb >= ($(du -sk "$staged" | cut -f1) + $(du -sk "$staged_windows_clap" | cut -f1)) * 9 / 10 )) || fail "EstimatedSize $size_kb KB leaves out the CLAP"
    echo "  installed into Common Files\\VST3 and Common Files\\CLAP, registered (EstimatedSize $size_kb KB)"
else
    echo "  installed into Common Files\\VST3, registered (EstimatedSize $size_kb KB)"
fi
check_manual "$manual_pdf"
[[ -s "$manual_link" ]] || fail "no Start-menu entry for the manual at $manual_link"
grep -qa 'Qyx Marlune Manual.pdf' "$manual_link" || strings -el "$manual_link" | grep -q 'Qyx Marlune Manual.pdf' \
    || fail "the Start-menu entry does not open the manual"
echo "  manual beside the uninstaller, with a Start-menu entry"

# The Windows renderer finds the installed plug-in by itself and renders as Linux does.
wine "$windows_tools/marlune-render.exe" --intensity 8 --apertura 10 \
    "$(winepath -w "$clip")" "$(winepath -w "$work/windows.wav")" > /dev/null
"$tools/marlune-wav-compare" "$reference" "$work/windows.wav"
if $with_clap; then
    wine "$windows_tools/marlune-render.exe" --plugin 'C:\Program Files\Common Files\CLAP\Qyx Marlune.clap' \
        --intensity 8 --apertura 10 "$(winepath -w "$clip")" "$(winepath -w "$work/windows-clap.wav")" > /dev/null
    "$tools/marlune-wav-compare" "$reference" "$work/windows-clap.wav"
fi

# An upgrade over an earlier install leaves exactly one clean install.
echo leftover > "$bundle/Contents/x86_64-win/from-an-earlier-version.txt"
echo leftover > "$drive/Program Files/Calvenro/Qyx Marlune/from-an-earlier-version.txt"
! $with_clap || echo "an earlier version" >> "$clap_installed"
run_wine "$setup" /S || fail "the second silent install failed"
[[ "$(listing "$bundle")" == "$(listing "$staged")" ]] || fail "the upgrade left files of the earlier install"
! $with_clap || cmp -s "$clap_installed" "$staged_windows_clap" || fail "the upgrade left the earlier CLAP"
[[ ! -e "$drive/Program Files/Calvenro/Qyx Marlune/from-an-earlier-version.txt" ]] || fail "the upgrade left the earlier install's files"
entries="$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /reg:64 | tr -d '\r' | grep -c 'Qyx Marlune' || true)"
[[ "$entries" == 1 ]] || fail "$entries uninstall entries after the upgrade"
echo "  installed twice: one install, one uninstall entry"

# The user's update cache survives the uninstall; nothing else of ours does.
appdata="$(winepath -u "$(wine cmd /c 'echo %APPDATA%' | tr -d '\r')")"
mkdir -p "$appdata/Calvenro"
echo '{}' > "$appdata/Calvenro/Qyx_version_cache.json"
run_wine "$uninstaller" /S || fail "the silent uninstall failed"
if wine reg query "$key" /reg:64 > /dev/null 2>&1; then fail "the uninstall entry is still there"; fi
[[ -f "$appdata/Calvenro/Qyx_version_cache.json" ]] || fail "the uninstall removed the user's update cache"
[[ ! -e "$manual_pdf" && ! -e "$manual_link" ]] || fail "the uninstall left the manual or its Start-menu entry"
ours="$(cd "$drive" && find . \( -iname '*marlune*' -o -iname '*calvenro*' \) | LC_ALL=C sort)"
[[ "$ours" == "./$(cd "$drive" && realpath --relative-to=. "$appdata/Calvenro")" ]] || fail "after uninstalling, left: $ours"
[[ ! -e "$drive/Program Files/Common Files/VST3" ]] || fail "the uninstall left the VST3 folder it created"
[[ ! -e "$drive/Program Files/Common Files/CLAP" ]] || fail "the uninstall left the CLAP folder it created"
if grep -qiE 'marlune|calvenro' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg"; then
    fail "registry entries of ours are left: $(grep -iE 'marlune|calvenro' "$WINEPREFIX"/*.reg)"
fi
echo "  uninstalled: no file or registry entry left but the user's update cache"
echo "=== Packages checked ==="
