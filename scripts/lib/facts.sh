# shellcheck shell=bash
# Sourced by the scripts: marlune_root (the repository), and load_facts, which reads what a build
# made and where from the build-facts.sh CMake writes into its folder.
marlune_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# load_facts FLAVOUR|DIR: sets MARLUNE_VERSION, MARLUNE_BUILD_DIR, MARLUNE_TOOLS_DIR, MARLUNE_<FORMAT>
# and MARLUNE_BUILT_FORMATS for build/FLAVOUR, or for the build folder DIR.
load_facts() {
    local dir="$1"
    [[ "$dir" == */* ]] || dir="$marlune_root/build/$dir"
    if [[ ! -f "$dir/build-facts.sh" ]]; then
        echo "$(basename "$0"): no build in $dir (no build-facts.sh): build it first" \
            "(scripts/build/native.sh FLAVOUR, or scripts/build/windows.sh)" >&2
        exit 1
    fi
    # shellcheck source=/dev/null
    source "$dir/build-facts.sh"
}

# require_built FORMAT...: stops with a clear message unless the loaded build made each format.
require_built() {
    local format variable
    for format in "$@"; do
        variable="MARLUNE_${format^^}"
        if [[ -z "${!variable:-}" || ! -e "${!variable}" ]]; then
            echo "$(basename "$0"): $MARLUNE_BUILD_DIR has no $format built${!variable:+ at ${!variable}}" >&2
            exit 1
        fi
    done
}

# skip REASON: a check that cannot run says why in one line and exits with 77, which the CTest
# checks count as skipped (SKIP_RETURN_CODE, tests/checks/). On stderr: a check may skip inside
# a command substitution.
skip() {
    echo "SKIPPED: $*" >&2
    exit 77
}

# build_fact FLAVOUR|DIR VARIABLE: prints one fact of a build without loading the others, for
# scripts that use two builds.
build_fact() {
    (load_facts "$1" && printf '%s\n' "${!2:?$2 is not in $1/build-facts.sh}")
}
