#!/usr/bin/env bash
# Builds the release artefacts (scripts/package.sh) and checks that each installs, loads and
# uninstalls cleanly: the tarball's instructions, the Debian package (installed, used and
# removed again; needs root) and the Windows installer in a fresh Wine prefix of its own. The
# CLAP is checked in each when the packages carry it (package.sh says when they do not).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dist="$root/dist"
work="$root/build/package-check"
version="$(sed -n 's/^project (QyxMarlune VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
class_id=ABCDEF019182FAEB436C76724D726C6E
# shellcheck source=scripts/wine-session.sh
source "$root/scripts/wine-session.sh"

"$root/scripts/package.sh"
"$root/scripts/build.sh" release marlune-host marlune-render marlune-wav-compare
"$root/scripts/build-windows.sh" marlune-render
staged_clap="$root/build/package/linux/Qyx Marlune.clap"
staged_windows_clap="$root/build/package/windows/Qyx Marlune.clap"
with_clap=false
[[ ! -f "$staged_clap" ]] || with_clap=true

tools="$root/build/release/tools"
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every file and folder under a folder, relative to it.
listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }

# The user manual as built for the packages: a PDF, and an HTML page where given.
check_manual() { # PDF [HTML]
    local pages
    pages="$(pdfinfo "$1" 2> /dev/null | sed -n 's/^Pages: *//p')"
    [[ -n "$pages" ]] && cmp -s "$1" "$root/build/package/manual/qyx-marlune-manual.pdf" || fail "$1 is not the manual"
    [[ $# -lt 2 ]] || cmp -s "$2" "$root/build/package/manual/qyx-marlune-manual.html" || fail "$2 is not the manual"
    echo "  manual: $1 ($pages pages)${2:+ and its HTML page}"
}

# Both pictures that hosts show, at their sizes, and not blank.
check_snapshots() {
    local folder="$1/Contents/Resources/Snapshots" file size
    for file in "${class_id}_snapshot.png=1320x660" "${class_id}_snapshot_2.0x.png=2640x1320"; do
        size="$(identify -format '%wx%h %[fx:standard_deviation > 0.05]' "$folder/${file%=*}" 2>/dev/null)" \
            || fail "no snapshot $folder/${file%=*}"
        [[ "$size" == "${file#*=} 1" ]] || fail "$folder/${file%=*} is '$size', not a ${file#*=} picture"
    done
    echo "  snapshots in $1: 1320x660 and 2640x1320"
}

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
"$tools/marlune-render" --demo "$work/reference" --plugin "$root/build/release/QyxMarlune_artefacts/Release/VST3/Qyx Marlune.vst3" > /dev/null
clip="$work/reference/demo-input.wav"
reference="$work/reference/demo-widened.wav"

echo "=== Checksums ==="
(cd "$dist" && sha256sum --strict -c SHA256SUMS)
for artefact in "QyxMarlune-$version-windows-x64-setup.exe" "qyx-marlune_${version}_amd64.deb" "QyxMarlune-$version-linux-x64.tar.gz"; do
    grep -q "  $artefact\$" "$dist/SHA256SUMS" || fail "SHA256SUMS lacks $artefact"
done

echo "=== Linux tarball, installed as its INSTALL.txt says ==="
tar -C "$work" -xzf "$dist/QyxMarlune-$version-linux-x64.tar.gz"
unpacked="$work/QyxMarlune-$version-linux-x64"
for entry in "Qyx Marlune.vst3" "Qyx Marlune.lv2" qyx-marlune marlune-render INSTALL.txt LICENSE.txt \
             qyx-marlune-manual.html qyx-marlune-manual.pdf; do
    [[ -e "$unpacked/$entry" ]] || fail "the tarball lacks $entry"
done
[[ -x "$unpacked/qyx-marlune" && -x "$unpacked/marlune-render" ]] || fail "the tarball's programs are not executable"
if $with_clap; then
    [[ -f "$unpacked/Qyx Marlune.clap" ]] || fail "the tarball lacks Qyx Marlune.clap"
    grep -q 'cp "Qyx Marlune.clap" ~/.clap/' "$unpacked/INSTALL.txt" || fail "INSTALL.txt does not say to copy the CLAP into ~/.clap"
fi
grep -q 'SIL OPEN FONT LICENSE' "$unpacked/LICENSE.txt" || fail "LICENSE.txt lacks the fonts' licence"
check_snapshots "$unpacked/Qyx Marlune.vst3"
check_manual "$unpacked/qyx-marlune-manual.pdf" "$unpacked/qyx-marlune-manual.html"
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
deb="$dist/qyx-marlune_${version}_amd64.deb"
lintian_status=0
report="$(lintian --display-info --fail-on error "$deb" 2>&1)" || lintian_status=$?
grep -v '^running with root privileges' <<< "$report" || true
[[ $lintian_status -eq 0 ]] || fail "lintian reports errors"
! grep -q ' hardening-' <<< "$report" || fail "lintian finds binaries not hardened"
echo "  lintian: no errors, no hardening tags"

# Every program and module the package and the tarball ship is hardened as Debian's own are.
# hardening-check looks for control-flow protection in the ELF note that the linker keeps only
# when every object has it, and Debian 12's C start files (crti.o, crtn.o, Scrt1.o) do not, for
# Debian's own packages too. So each code address the binary keeps in its data (vtables, function
# tables: what indirect calls and jumps reach) must start with the endbr64 the compiler adds.
landing_pads_missing() {
    awk 'function key(hex) { hex = tolower(hex); sub(/^0+/, "", hex); return hex }
         FNR == 1 { ++file }
         file == 1 && $3 == "R_X86_64_RELATIVE" { target[key($4)] = 1 }
         file == 2 && /^ +[0-9a-f]+:\t/ {
             split($0, field, ":"); address = field[1]; gsub(/ /, "", address)
             if (key(address) in target) { ++total; if ($0 !~ /\tendbr64/) ++missing }
         }
         END { if (total < 1000) print "only " total " code addresses found"; else if (missing) print missing " of " total }' \
        <(readelf -rW "$1") <(objdump -d --no-show-raw-insn "$1")
}
dpkg-deb -x "$deb" "$work/deb-root"
mapfile -t binaries < <(find "$work/deb-root" "$unpacked" -type f -exec sh -c 'readelf -h "$1" > /dev/null 2>&1' _ {} \; -print)
[[ ${#binaries[@]} -ge 8 ]] || fail "only ${#binaries[@]} binaries found in the package and the tarball"
hardening-check --quiet --nocfprotection "${binaries[@]}" || fail "hardening-check finds binaries not hardened"
for binary in "${binaries[@]}"; do
    missing="$(landing_pads_missing "$binary")"
    [[ -z "$missing" ]] || fail "$binary: code addresses without endbr64: $missing"
done
echo "  hardening-check: ${#binaries[@]} binaries (package and tarball) with PIE or shared, stack protector," \
    "fortified functions, full RELRO, immediate binding; endbr64 at every code address in their data"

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
setup="$dist/QyxMarlune-$version-windows-x64-setup.exe"
start_wine_session "$work"

drive="$WINEPREFIX/drive_c"
bundle="$drive/Program Files/Common Files/VST3/Qyx Marlune.vst3"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Calvenro Qyx Marlune'
uninstaller='C:\Program Files\Calvenro\Qyx Marlune\Uninstall Qyx Marlune.exe'
manual_pdf="$drive/Program Files/Calvenro/Qyx Marlune/Qyx Marlune Manual.pdf"
manual_link="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Qyx Marlune Manual.lnk"
staged="$root/build/package/windows/Qyx Marlune.vst3"
run_wine() { local status=0; wine "$@" || status=$?; wineserver -w; return $status; }

run_wine "$setup" /S || fail "the silent install failed"
[[ "$(listing "$bundle")" == "$(listing "$staged")" ]] || fail "the installed bundle differs from the packaged one"
# The credits name the image libraries' versions this build was made with.
read -r png_pin jpeg_pin < "$root/build/windows/deps/prefix/.debian-sources"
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
wine "$root/build/windows/tools/marlune-render.exe" --intensity 8 --apertura 10 \
    "$(winepath -w "$clip")" "$(winepath -w "$work/windows.wav")" > /dev/null
"$tools/marlune-wav-compare" "$reference" "$work/windows.wav"
if $with_clap; then
    wine "$root/build/windows/tools/marlune-render.exe" --plugin 'C:\Program Files\Common Files\CLAP\Qyx Marlune.clap' \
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
