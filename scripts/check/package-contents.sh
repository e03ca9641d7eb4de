#!/usr/bin/env bash
# What the packages in dist/ hold, checked without root and without installing anything (CTest
# runs these: ctest -L package). One check a run:
#   package-contents.sh checksums BUILD WORK   SHA256SUMS lists the three packages and matches them
#   package-contents.sh tarball   BUILD WORK   the tarball's programs, bundles, texts, snapshots, manual
#   package-contents.sh lintian   BUILD WORK   lintian on the Debian package: no errors, no hardening tags
#   package-contents.sh hardening BUILD WORK   every binary of the package and the tarball hardened
# BUILD is the release build the packages were made from (its version names them); WORK takes
# the unpacked files. Without packages of that version in dist/, or without the check's tool,
# the check says why in one line and exits with 77, which CTest counts as skipped.
set -euo pipefail

# shellcheck source=scripts/lib/packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/packages.sh"
usage="usage: package-contents.sh checksums|tarball|lintian|hardening BUILD WORK"
what="${1:?$usage}"
load_facts "$(realpath "${2:?$usage}")"
work="$(realpath -m "${3:?$usage}")"
package_names "$MARLUNE_VERSION"
deb="$package_dist/$deb_file"
tarball="$package_dist/$tarball_file"

for file in "$deb" "$tarball" "$package_dist/$setup_file"; do
    [[ -f "$file" ]] || skip "no $file (scripts/package/make.sh makes the packages)"
done
rm -rf "$work"
mkdir -p "$work"

unpack_tarball() {
    tar -C "$work" -xzf "$tarball"
    unpacked="$work/$tarball_name"
}

checksums() {
    (cd "$package_dist" && sha256sum --strict -c SHA256SUMS)
    local artefact
    for artefact in "$setup_file" "$deb_file" "$tarball_file"; do
        grep -q "  $artefact\$" "$package_dist/SHA256SUMS" || fail "SHA256SUMS lacks $artefact"
    done
}

# The CLAP is in the tarball when the packages were made with it (make.sh stages it then).
tarball() {
    local entry
    unpack_tarball
    for entry in "Qyx Marlune.vst3" "Qyx Marlune.lv2" qyx-marlune marlune-render INSTALL.txt LICENSE.txt \
                 qyx-marlune-manual.html qyx-marlune-manual.pdf; do
        [[ -e "$unpacked/$entry" ]] || fail "the tarball lacks $entry"
    done
    [[ -x "$unpacked/qyx-marlune" && -x "$unpacked/marlune-render" ]] || fail "the tarball's programs are not executable"
    if [[ -f "$package_stage/linux/Qyx Marlune.clap" ]]; then
        [[ -f "$unpacked/Qyx Marlune.clap" ]] || fail "the tarball lacks Qyx Marlune.clap"
        grep -q 'cp "Qyx Marlune.clap" ~/.clap/' "$unpacked/INSTALL.txt" || fail "INSTALL.txt does not say to copy the CLAP into ~/.clap"
    fi
    grep -q 'SIL OPEN FONT LICENSE' "$unpacked/LICENSE.txt" || fail "LICENSE.txt lacks the fonts' licence"
    check_snapshots "$unpacked/Qyx Marlune.vst3"
    check_manual "$unpacked/qyx-marlune-manual.pdf" "$unpacked/qyx-marlune-manual.html"
}

lintian_check() {
    local status=0 report
    command -v lintian > /dev/null || skip "lintian is not installed (scripts/setup.sh windows installs it)"
    report="$(lintian --display-info --fail-on error "$deb" 2>&1)" || status=$?
    grep -v '^running with root privileges' <<< "$report" || true
    [[ $status -eq 0 ]] || fail "lintian reports errors"
    ! grep -q ' hardening-' <<< "$report" || fail "lintian finds binaries not hardened"
    echo "  lintian: no errors, no hardening tags"
}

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
hardening() {
    local binaries binary missing
    command -v hardening-check > /dev/null || skip "hardening-check is not installed (scripts/setup.sh windows installs devscripts)"
    unpack_tarball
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
}

case "$what" in
    checksums) checksums ;;
    tarball) tarball ;;
    lintian) lintian_check ;;
    hardening) hardening ;;
    *) echo "package-contents.sh: unknown check '$what'; $usage" >&2; exit 2 ;;
esac
