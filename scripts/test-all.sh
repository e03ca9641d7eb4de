#!/usr/bin/env bash
# Installs what is needed, then builds and tests each flavour in turn: a release build, the
# Windows cross-build checked under Wine, the release packages made, checked, installed and
# removed again, an AddressSanitizer+UndefinedBehaviorSanitizer build with bounded fuzzing runs,
# and a ThreadSanitizer build. A native build's checks, the conformance tools' and the user
# manual's among them, are its CTest suite (docs/testing.md); what needs Wine, root or a long
# run of its own is here.
# Usage: test-all.sh [release|windows|package|address|thread ...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
flavours=("$@")
[[ ${#flavours[@]} -gt 0 ]] || flavours=(release windows package address thread)
for flavour in "${flavours[@]}"; do
    case "$flavour" in
        release|windows|package|address|thread) ;;
        *) echo "test-all.sh: unknown flavour '$flavour' (release, windows, package, address or thread)" >&2; exit 2 ;;
    esac
done

"$root/scripts/setup.sh"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/sanitizers/tsan.supp"

# build FLAVOUR [TARGET...], then its suite; GUI tests get a virtual display of their own.
build_and_test() {
    local flavour="$1" start=$SECONDS
    shift
    "$root/scripts/build/native.sh" "$flavour" "$@"
    echo "built in $((SECONDS - start)) s"
    (cd "$root/build/$flavour" && xvfb-run -a -s "-screen 0 2800x1600x24" ctest --output-on-failure --timeout 600 "${ctest_options[@]}")
}

# Each fuzzer starts from its committed seeds; what it adds to the corpus is thrown away. An input
# that runs for more than 25 s counts as a hang (libFuzzer's default, 20 minutes, outlasts the run).
# The coverage (edges) at start and end, then the end of the log: the figures, or the finding.
fuzz() {
    local name="$1" corpus findings="$root/build/address/fuzz-findings" status=0
    corpus="$(mktemp -d)"
    cp "$root/tests/fuzz/corpus/$name"/* "$corpus"/
    mkdir -p "$findings"
    echo "Fuzzing $2 for ${MARLUNE_FUZZ_SECONDS:-60} s"
    "$root/build/address/tests/marlune_${name}_fuzzer" -max_total_time="${MARLUNE_FUZZ_SECONDS:-60}" \
        -timeout=25 -rss_limit_mb=4096 -artifact_prefix="$findings/$name-" -print_final_stats=1 \
        "$corpus" > "$findings/$name.log" 2>&1 || status=$?
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$findings/$name.log" || true
    tail -n 12 "$findings/$name.log"
    rm -rf "$corpus"
    return "$status"
}

times=()
for flavour in "${flavours[@]}"; do
    echo "=== $flavour ==="
    start=$SECONDS
    ctest_options=()
    case "$flavour" in
        # The package checks wait for the package flavour, which makes the packages first.
        release) ctest_options=(-LE package); build_and_test release ;;
        windows) "$root/scripts/check/windows.sh" ;;
        package) "$root/scripts/check/packages.sh" ;;
        address)
            build_and_test address marlune_test_suite QyxMarlune_VST3 marlune_vst3_conformance
            fuzz state "saved-state loading"
            fuzz update "the update check's answer decision" ;;
        thread) build_and_test thread marlune_test_suite QyxMarlune_VST3 ;;
    esac
    times+=("$(printf '%-8s %5d s' "$flavour" "$((SECONDS - start))")")
    echo "=== $flavour done after $((SECONDS - start)) s ==="
done
echo "=== All flavours passed ==="
printf '  %s\n' "${times[@]}"
