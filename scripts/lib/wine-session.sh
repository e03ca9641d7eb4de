# shellcheck shell=bash
# Sourced by the Wine checks. start_wine_session DIR sets up a Wine configuration of the check's
# own in DIR/wineprefix (no Mono or Gecko prompts, no debug chatter, and no copies of Start-menu
# entries in this machine's own desktop menus) and one virtual display for
# every program of the check, so the processes Wine keeps running keep theirs; both end with the
# script.
start_wine_session() {
    export WINEPREFIX="$1/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5> "$1/display" 2> /dev/null &
    local display_pid=$!
    # shellcheck disable=SC2064 # the display's process id is fixed now
    trap "wineserver -k 2> /dev/null || true; kill $display_pid 2> /dev/null || true" EXIT
    for _ in $(seq 50); do [[ -s "$1/display" ]] && break; sleep 0.1; done
    [[ -s "$1/display" ]] || { echo "no virtual display started" >&2; return 1; }
    DISPLAY=":$(head -n 1 "$1/display")"
    export DISPLAY
}
