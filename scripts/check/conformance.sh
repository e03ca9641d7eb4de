#!/usr/bin/env bash
# shellcheck disable=SC2317 # the counting functions are called through check()
# The industry's conformance checks on a built bundle, as hosts, stores and reviewers run them, one
# check a run (CTest runs them: ctest -L conformance):
#   conformance.sh lv2-validate        WORK LV2-BUNDLE
#   conformance.sh lv2info             WORK LV2-BUNDLE URI
#   conformance.sh qtractor-scan       WORK CLAP
#   conformance.sh pluginval           WORK VST3   (strictness 10, GUI tests; with Steinberg's validator when given)
#   conformance.sh vst3-validator      WORK VST3   (Steinberg's validator, plain and extensive)
#   conformance.sh pluginval-sanitized WORK VST3   (the ASan+UBSan bundle, the sanitizer runtime preloaded)
#   conformance.sh pluginval-wine      WORK VST3   (pluginval.exe under Wine on the Windows bundle)
#   conformance.sh vst3-validator-wine WORK VST3   (validator.exe under Wine)
# WORK takes the logs and a home folder of the check's own. pluginval and Steinberg's validator are
# in no package archive: they run only from copies a user points MARLUNE_PLUGINVAL,
# MARLUNE_VST3_VALIDATOR, MARLUNE_PLUGINVAL_WIN and MARLUNE_VST3_VALIDATOR_WIN at. A check whose tool
# is missing or not given says why in one line and exits with 77, which CTest counts as skipped.
set -euo pipefail

# shellcheck source=scripts/lib/facts.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/facts.sh"
usage="usage: conformance.sh CHECK WORK BUNDLE [URI] (see the script's head)"
what="${1:?$usage}"
work="$(realpath -m "${2:?$usage}")"
bundle="${3:?$usage}"
# Errors lv2_validate still finds in the framework's Turtle (the bypass parameter's two port
# properties; docs/conformance.md says why they stay): more fails the check.
lv2_known_errors=2

[[ -e "$bundle" ]] || { echo "conformance.sh: no bundle at $bundle (build it first)" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/home"
# Whatever the plug-in or a tool keeps per user (settings, the update check's cache) stays here.
export HOME="$work/home"

# tool VARIABLE NAME: the tool's path; skips the check when the variable is not set.
tool() {
    local path="${!1:-}"
    [[ -n "$path" ]] || skip "$2 (set $1 to a copy you have)"
    [[ -f "$path" ]] || { echo "conformance.sh: $1 names no file: $path" >&2; exit 1; }
    echo "$path"
}
# optional_tool VARIABLE: the tool's path, or nothing when the variable is not set.
optional_tool() {
    [[ -n "${!1:-}" ]] || return 0
    tool "$1" "$1"
}

# check NAME COUNT-COMMAND COMMAND...: runs COMMAND with its output in $log, prints the log when
# it fails, and one line of figures: tests run and failed (COUNT-COMMAND reads them from the log
# as "RUN FAILED"), seconds.
log=""
failed=0
check() {
    local name="$1" count="$2" start=$SECONDS status=0 figures
    shift 2
    log="$work/$(tr -c 'a-zA-Z0-9\n-' '_' <<< "$name").log"
    "$@" > "$log" 2>&1 || status=$?
    figures="$("$count" "$log")"
    if [[ $status -ne 0 || "${figures#* }" != 0 ]]; then
        cat "$log"
        echo "FAIL: $name (exit code $status; tests run and failed: $figures; log $log)"
        failed=1
    fi
    printf '%-44s %s tests, %s failures, %s s\n' "$name:" "${figures% *}" "${figures#* }" "$((SECONDS - start))"
}

# pluginval prints a block per test run, closed by "FAILED!!" when any of its expectations failed.
count_pluginval() {
    echo "$(grep -c '^Starting tests in: ' "$1" || true) $(grep -c '^FAILED!! ' "$1" || true)"
}
# Steinberg's validator closes with "Result: N tests passed, M tests failed".
count_validator() {
    sed -n 's/^Result: \([0-9]*\) tests passed, \([0-9]*\) tests failed.*/\1 \2/p' "$1" | tr -d '\r' \
        | awk '{ run += $1 + $2; failed += $2 } END { print run + 0, (NR ? failed : 1) }'
}

# The shuffled order comes from a fixed seed, so a failure repeats. pluginval's host hands a
# parameter value to the plug-in only with the next audio block, and its "Plugin state
# restoration" compares the first parameter with the host's own copy: after a test that sets
# values and processes nothing, it fails for every plug-in of this framework (a bare pass-through
# too). The seeds put an audio block before it in both repeats; the Windows build of pluginval
# orders its tests differently, so it has its own.
linux_seed="${MARLUNE_PLUGINVAL_SEED:-0x3}"
windows_seed="${MARLUNE_PLUGINVAL_SEED:-0x13}"
# shellcheck disable=SC2054 # the lists are pluginval's, comma-separated
pluginval_options=(--strictness-level 10 --validate-in-process
                   --sample-rates 44100,48000,88200,96000,192000 --block-sizes 1,2,17,64,512,1024,4096
                   --repeat 2 --randomise)

# Steinberg's validator, plain and extensive; it also reports the bundle's snapshots.
validate_vst3() { # [RUNNER...] VALIDATOR BUNDLE
    local runner=("${@:1:$#-2}") validator="${*: -2:1}" target="${*: -1}"
    check "validator" count_validator "${runner[@]}" "$validator" "$target"
    local plain_log="$log"
    check "validator -e" count_validator "${runner[@]}" "$validator" -e "$target"
    if grep -q 'No snapshots in Bundle' "$plain_log"; then
        echo "FAIL: Steinberg's validator finds no snapshots in $target"
        failed=1
    fi
}

# lv2_validate cannot take paths with spaces: it checks a copy. The framework's remaining errors
# are known; more fail the check, fewer are news to write down.
count_lv2_errors() {
    local errors checked
    errors="$(grep -c '^error: ' "$1" || true)"
    checked="$(sed -n 's/^Found [0-9]* errors* among [0-9]* files (checked \([0-9]*\) restrictions)$/\1/p' "$1")"
    # No summary line: the files could not be read at all.
    [[ -n "$checked" ]] || { echo "0 1"; return; }
    echo "$checked $((errors > lv2_known_errors ? errors - lv2_known_errors : 0))"
}
# lv2_validate's exit code says whether it found any error; the count decides here.
lv2_validate_counted() {
    lv2_validate "$@" || true
}
copy_lv2() {
    mkdir -p "$work/lv2"
    cp -R "$bundle" "$work/lv2/qyx-marlune.lv2"
}

lv2_validate_check() {
    command -v lv2_validate > /dev/null || skip "lv2_validate is not installed (scripts/setup.sh installs it)"
    copy_lv2
    check "lv2_validate" count_lv2_errors lv2_validate_counted "$work/lv2/qyx-marlune.lv2"/*.ttl
    local found
    found="$(grep -c '^error: ' "$log" || true)"
    if [[ "$found" -lt "$lv2_known_errors" ]]; then
        echo "NOTE: lv2_validate finds $found errors, fewer than the $lv2_known_errors known: lower lv2_known_errors"
    elif [[ "$found" -eq "$lv2_known_errors" ]]; then
        echo "lv2_validate: only the $lv2_known_errors known errors"
    fi
}

# What an LV2 host reads of the plug-in: lilv's view of it, as Turtle and as lv2info prints it.
lv2info_check() {
    local uri="${1:?$usage}" info description line missing=()
    command -v lv2info > /dev/null || skip "lv2info is not installed (scripts/setup.sh installs it)"
    copy_lv2
    info="$(LV2_PATH="$work/lv2" lv2info "$uri")"
    LV2_PATH="$work/lv2" lv2info -p "$work/lv2/description.ttl" "$uri" > /dev/null
    description="$(cat "$work/lv2/description.ttl")"
    for line in "Name: *Qyx Marlune" "Author: *Calvenro" "Symbol: *audio_in_1" "Symbol: *audio_in_2" \
                "Symbol: *audio_out_1" "Symbol: *audio_out_2"; do
        grep -q "^[[:space:]]*$line\$" <<< "$info" || missing+=("lv2info: $line")
    done
    # The parameters a host can write: Intensidad, Apertura, Bypass.
    for line in intensity apertura bypass; do
        grep -A3 'patch#writable' <<< "$description" | grep -q "<$uri:$line>" || missing+=("parameter $line")
    done
    # An empty address would resolve to the Turtle file itself.
    grep -q 'Author Email\|Author Homepage' <<< "$info" && missing+=("no maker's e-mail or homepage")
    if [[ ${#missing[@]} -gt 0 ]]; then
        echo "$info"
        printf 'FAIL: lv2info does not show: %s\n' "${missing[@]}"
        failed=1
    else
        echo "lv2info: $uri, name, vendor, 4 audio ports, 3 parameters"
    fi
}

# Qtractor runs its scanner on every plug-in it lists: it reads "CLAP:PATH" lines and prints one
# line per plug-in, "CLAP|name|audio in:out|MIDI in:out|parameters in:out|flags|path|index|id".
qtractor_check() {
    local scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan line fields
    [[ -x "$scanner" ]] || skip "no Qtractor scanner at $scanner (scripts/setup.sh installs qtractor)"
    line="$(echo "CLAP:$bundle" | timeout 120 "$scanner" 2>&1 | grep '^CLAP|' || true)"
    IFS='|' read -r -a fields <<< "$line"
    if [[ ${#fields[@]} -ge 7 && "${fields[1]}" == "Qyx Marlune" && "${fields[2]}" == 2:2 && "${fields[4]}" == 3:* \
          && ",${fields[5]}," == *,GUI,* && "${fields[6]}" == "$bundle" ]]; then
        echo "Qtractor's scanner: $line"
    else
        echo "FAIL: Qtractor's scanner does not list the CLAP with our name, 2 inputs and 2 outputs, 3 parameters and an editor: '$line'"
        failed=1
    fi
}

pluginval_check() {
    local pluginval validator with_validator=()
    pluginval="$(tool MARLUNE_PLUGINVAL pluginval)"
    validator="$(optional_tool MARLUNE_VST3_VALIDATOR)"
    [[ -z "$validator" ]] || with_validator=(--vst3validator "$validator")
    check "pluginval" count_pluginval xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$pluginval" "${pluginval_options[@]}" --random-seed "$linux_seed" "${with_validator[@]}" --validate "$bundle"
}

vst3_validator_check() {
    local validator
    validator="$(tool MARLUNE_VST3_VALIDATOR validator)"
    validate_vst3 "$validator" "$bundle"
}

# pluginval (uninstrumented) loads the instrumented module with the sanitizer runtime preloaded:
# its parameter fuzzing, layout and rate changes run against our checked code.
pluginval_sanitized_check() {
    local pluginval runtime
    pluginval="$(tool MARLUNE_PLUGINVAL pluginval)"
    runtime="$(clang -print-file-name=libclang_rt.asan-x86_64.so)"
    [[ -f "$runtime" ]] || { echo "conformance.sh: no AddressSanitizer runtime ($runtime)" >&2; exit 1; }
    # LeakSanitizer checks at exit, after the host has closed the module: without the shim that
    # keeps modules mapped, whatever the module's and its libraries' globals held shows up as
    # leaked from "<unknown module>".
    cc -shared -fPIC -o "$work/keep-modules-loaded.so" "$marlune_root/tests/support/KeepModulesLoaded.c"
    # Only pluginval gets the runtime, not the virtual display's programs.
    check "pluginval under ASan+UBSan" count_pluginval xvfb-run -a -s "-screen 0 1280x1024x24" \
        env LD_PRELOAD="$runtime:$work/keep-modules-loaded.so" ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "$pluginval" "${pluginval_options[@]}" --random-seed "$linux_seed" --validate "$bundle"
}

# Under Wine, in the session the caller keeps (or one of this script's own).
wine_session() {
    if [[ -z "${WINEPREFIX:-}" ]]; then
        # shellcheck source=scripts/lib/wine-session.sh
        source "$marlune_root/scripts/lib/wine-session.sh"
        start_wine_session "$work"
    fi
}
pluginval_wine_check() {
    local pluginval validator with_validator=()
    pluginval="$(tool MARLUNE_PLUGINVAL_WIN pluginval.exe)"
    validator="$(optional_tool MARLUNE_VST3_VALIDATOR_WIN)"
    wine_session
    [[ -z "$validator" ]] || with_validator=(--vst3validator "$(winepath -w "$validator")")
    check "pluginval (Windows)" count_pluginval wine "$pluginval" "${pluginval_options[@]}" --random-seed "$windows_seed" \
        "${with_validator[@]}" --validate "$(winepath -w "$bundle")"
}
vst3_validator_wine_check() {
    local validator
    validator="$(tool MARLUNE_VST3_VALIDATOR_WIN validator.exe)"
    wine_session
    validate_vst3 wine "$validator" "$(winepath -w "$bundle")"
}

case "$what" in
    lv2-validate) lv2_validate_check ;;
    lv2info) lv2info_check "${4:-}" ;;
    qtractor-scan) qtractor_check ;;
    pluginval) pluginval_check ;;
    vst3-validator) vst3_validator_check ;;
    pluginval-sanitized) pluginval_sanitized_check ;;
    pluginval-wine) pluginval_wine_check ;;
    vst3-validator-wine) vst3_validator_wine_check ;;
    *) echo "conformance.sh: unknown check '$what'; $usage" >&2; exit 2 ;;
esac
exit "$failed"
