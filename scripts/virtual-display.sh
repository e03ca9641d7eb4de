# shellcheck shell=bash
# Sourced by the Wine checks. start_display DIR starts one virtual display for every program of
# the check, so the processes Wine keeps running keep theirs, and exports DISPLAY; the display's
# process id is left in display_pid for the caller to end.
start_display() {
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5> "$1/display" 2> /dev/null &
    # shellcheck disable=SC2034 # the caller ends it
    display_pid=$!
    for _ in $(seq 50); do [[ -s "$1/display" ]] && break; sleep 0.1; done
    [[ -s "$1/display" ]] || { echo "no virtual display started" >&2; return 1; }
    DISPLAY=":$(head -n 1 "$1/display")"
    export DISPLAY
}
