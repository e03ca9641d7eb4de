#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: a release build (with the user
# manual built and checked), the Windows cross-build checked under Wine, the release packages
# installed and removed again, an AddressSanitizer+UndefinedBehaviorSanitizer build with bounded
# fuzzing runs, and a ThreadSanitizer build. Each flavour but the thread-sanitizer one ends with the
# conformance checks on the bundles it built (scripts/check-conformance.sh).
# Usage: test-all.sh [release|windows|package|address|thread ...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
flavours=("$@")
[[ ${#flavours[@]} -gt 0 ]] || flavours=(release windows package address thread)

"$root/scripts/setup.sh"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/sanitizers/tsan.supp"

run_ctest() {
    # GUI tests get a virtual display of their own.
    (cd "$root/build/$1" && xvfb-run -a -s "-screen 0 2800x1600x24" ctest --output-on-failure --timeout 600)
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

for flavour in "${flavours[@]}"; do
    echo "=== $flavour build ==="
    start=$SECONDS
    if [[ "$flavour" == windows || "$flavour" == package ]]; then
        "$root/scripts/test-$flavour.sh"
        echo "=== $flavour done after $((SECONDS - start)) s ==="
        continue
    fi
    if [[ "$flavour" == release ]]; then
        "$root/scripts/build.sh" release
    else
        "$root/scripts/build.sh" "$flavour" marlune_test_suite QyxMarlune_VST3
    fi
    echo "built in $((SECONDS - start)) s"
    run_ctest "$flavour"
    if [[ "$flavour" == address ]]; then
        fuzz state "saved-state loading"
        fuzz update "the update check's answer decision"
    fi
    # ThreadSanitizer has no preloadable runtime for an uninstrumented host: the validators
    # check the address build's bundle under the sanitizers.
    if [[ "$flavour" != thread ]]; then
        "$root/scripts/check-conformance.sh" "$flavour"
    fi
    # The user manual is drawn by the release build's tools.
    if [[ "$flavour" == release ]]; then
        "$root/scripts/test-manual.sh"
    fi
    echo "=== $flavour done after $((SECONDS - start)) s ==="
done
