# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this
# Sourced by the packaging script and the package checks: where the packages are made and what
# they are called, and the checks both the contents check and the install checks make.
# shellcheck source=scripts/lib/facts.sh
source "$(dirname "${BASH_SOURCE[0]}")/facts.sh"

package_dist="$marlune_root/dist"
package_stage="$marlune_root/build/package"
# The manual as the packages carry it: .html and .pdf.
package_manual="$package_stage/manual/qyx-marlune-manual"
# The Debian source packages the Windows image libraries were built from ("SOURCE=VERSION ..."),
# as scripts/build/windows-deps.sh records them.
windows_image_sources="$marlune_root/build/windows/deps/prefix/.debian-sources"
# The VST3 class ID, which names the bundle's snapshots.
vst3_class_id=ABCDEF019182FAEB436C76724D726C6E

# package_names VERSION: sets deb_file, tarball_name (also its top folder), tarball_file, setup_file.
package_names() {
    deb_file="qyx-marlune_${1}_amd64.deb"
    tarball_name="QyxMarlune-$1-linux-x64"
    tarball_file="$tarball_name.tar.gz"
    setup_file="QyxMarlune-$1-windows-x64-setup.exe"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every file and folder under a folder, relative to it.
listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }

# check_manual PDF [HTML]: the user manual as built for the packages.
check_manual() {
    local pages
    pages="$(pdfinfo "$1" 2> /dev/null | sed -n 's/^Pages: *//p')"
    [[ -n "$pages" ]] && cmp -s "$1" "$package_manual.pdf" || fail "$1 is not the manual"
    [[ $# -lt 2 ]] || cmp -s "$2" "$package_manual.html" || fail "$2 is not the manual"
    echo "  manual: $1 ($pages pages)${2:+ and its HTML page}"
}

# check_snapshots BUNDLE: both pictures that hosts show, at their sizes, and not blank.
check_snapshots() {
    local folder="$1/Contents/Resources/Snapshots" file size
    for file in "${vst3_class_id}_snapshot.png=1320x660" "${vst3_class_id}_snapshot_2.0x.png=2640x1320"; do
        size="$(identify -format '%wx%h %[fx:standard_deviation > 0.05]' "$folder/${file%=*}" 2>/dev/null)" \
            || fail "no snapshot $folder/${file%=*}"
        [[ "$size" == "${file#*=} 1" ]] || fail "$folder/${file%=*} is '$size', not a ${file#*=} picture"
    done
    echo "  snapshots in $1: 1320x660 and 2640x1320"
}
