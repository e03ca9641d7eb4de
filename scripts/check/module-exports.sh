#!/usr/bin/env bash
# Every plug-in module a build makes exports its entry points and nothing else: read from each
# module's export table (the dynamic symbols an ELF module defines; a Windows DLL's export
# directory), for the CLAP, the VST3's module and the LV2's. A host that loads modules with
# RTLD_GLOBAL binds other plug-ins' calls to whatever a module exports beside its entry points.
# CTest runs it on every build (ctest -L exports).
#   module-exports.sh BUILD
# Fails with the list of what each module exports beyond its entry points, and of the entry
# points it lacks.
set -euo pipefail

# shellcheck source=scripts/lib/facts.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/facts.sh"
load_facts "$(realpath "${1:?usage: module-exports.sh BUILD}")"

# entry_points FORMAT KIND: the names hosts look up in a module of FORMAT, KIND elf or pe.
entry_points() {
    case "$1 $2" in
        "CLAP "*) echo clap_entry ;;
        "VST3 elf") echo GetPluginFactory ModuleEntry ModuleExit ;;
        "VST3 pe") echo GetPluginFactory InitDll ExitDll ;;
        "LV2 "*) echo lv2_descriptor lv2ui_descriptor ;;
        *) return 1 ;;
    esac
}

# modules FORMAT: the module files of the format's bundle, one a line.
modules() {
    local bundle="MARLUNE_$1"
    case "$1" in
        CLAP) echo "${!bundle}" ;;
        VST3) find "${!bundle}/Contents" -mindepth 2 -maxdepth 2 -path '*/Contents/x86_64-*/*' -type f ;;
        LV2) find "${!bundle}" -maxdepth 1 -type f \( -name '*.so' -o -name '*.dll' \) ;;
        *) return 1 ;;
    esac
}

kind() {
    case "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" in
        7f454c46) echo elf ;;
        4d5a*) echo pe ;;
        *) echo unknown ;;
    esac
}

# exports FILE KIND: the names the module exports, one a line; a Windows export reached only by
# its number shows as "(ordinal N, no name)".
exports() {
    if [[ $2 == elf ]]; then
        nm -D --defined-only --format=posix "$1" | cut -d' ' -f1 | sed 's/@.*//'
    else
        objdump -p "$1" | awk '
            /^Export Address Table -- Ordinal Base/ { table = "address"; base = $NF; next }
            /^\[Ordinal\/Name Pointer\] Table/ { table = "names"; next }
            /^[[:space:]]*$/ { table = "" }
            table != "" && match($0, /^\t\[ *[0-9]+\]/) {
                index_ = substr($0, RSTART + 2, RLENGTH - 3) + 0
                if (table == "address") address[index_] = 1
                else { sub(/^\t\[ *[0-9]+\] /, ""); named[index_] = 1; print }
            }
            END { for (i in address) if (!(i in named)) print "(ordinal " i + base ", no name)" }'
    fi
}

failed=0
checked=0
for format in $MARLUNE_BUILT_FORMATS; do
    # A program, which no host loads.
    [[ $format != Standalone ]] || continue
    require_built "$format"
    if ! list="$(modules "$format")"; then
        echo "FAIL: where a $format bundle keeps its module is not known here: add the format to this script"
        failed=1
        continue
    fi
    mapfile -t files <<< "$list"
    if [[ -z "${files[0]}" ]]; then
        echo "FAIL: the $format bundle holds no module"
        failed=1
        continue
    fi
    for file in "${files[@]}"; do
        kind="$(kind "$file")"
        if ! expected="$(entry_points "$format" "$kind")"; then
            echo "FAIL: $file: no entry points known for a $format module of kind $kind"
            failed=1
            continue
        fi
        found="$(exports "$file" "$kind" | LC_ALL=C sort -u)"
        wanted="$(tr ' ' '\n' <<< "$expected" | LC_ALL=C sort -u)"
        extra="$(LC_ALL=C comm -23 <(echo "$found") <(echo "$wanted") | sed '/^$/d')"
        missing="$(LC_ALL=C comm -13 <(echo "$found") <(echo "$wanted") | sed '/^$/d')"
        checked=$((checked + 1))
        if [[ -z "$extra" && -z "$missing" ]]; then
            echo "$format ($kind) ${file#"$MARLUNE_BUILD_DIR"/}: $expected"
            continue
        fi
        failed=1
        echo "FAIL: $format ($kind) $file"
        if [[ -n "$missing" ]]; then
            echo "  lacks $(wc -l <<< "$missing") entry points: $(paste -sd ' ' <<< "$missing")"
        fi
        if [[ -n "$extra" ]]; then
            echo "  exports $(wc -l <<< "$extra") symbols beyond its entry points ($expected):"
            # Each name as the table holds it, then as C++ reads it.
            paste <(echo "$extra") <(c++filt <<< "$extra") | awk -F '\t' '{ print "    " $1 ($2 != $1 ? "  " $2 : "") }'
        fi
    done
done
[[ $checked -gt 0 ]] || { echo "FAIL: $MARLUNE_BUILD_DIR made no plug-in module"; exit 1; }
exit "$failed"
