#!/usr/bin/env bash
# Alt+F4 while a run waits for a video that is slow to open: the run goes to its end, then the
# program ends with exit code 0. When the open then fails, the error box comes first, and the
# program ends once it is closed.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
[ -n "${PROBLAB_PRELOAD:-}" ] || { echo "PROBLAB_PRELOAD must name the e2e tests' library" >&2; exit 2; }
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"

start_wm
hold="$WORK/hold"
export PROBLAB_HOLD="$hold"

# close_during_open NAME CONTENT: CONTENT is "video" (a new copy of the coin video) or
# "garbage"; either way the run opens the file afresh, and its reads are held.
close_during_open() {
    rm -f "$hold" "$hold.reached"
    start_with_videos
    if [ "$2" = garbage ]; then
        head -c 60000 /dev/zero | tr '\0' x >"$WORK/run/Руб.wmv"
    else
        touch -d '1 hour ago' "$WORK/run/Руб.wmv"
    fi
    rm -f "$hold.messages"
    touch "$hold"
    # shellcheck disable=SC2086 # START_BUTTON is "X Y", the two coordinates click takes
    click "$W" $START_BUTTON
    held() { [ -e "$hold.reached" ]; }
    poll 30 held || fail "$1: the run did not wait for its video"
    focus "$W"
    xdotool key --clearmodifiers alt+F4
    # The window manager turns the keys into a close request of its own, which the held program
    # shows nothing of; the preloaded library notes every window manager message the program
    # reads, so the open is let go only once the close has arrived.
    local delete
    delete=$(xlsatoms -name WM_DELETE_WINDOW | awk '{print $1}')
    close_arrived() { SEEN=$(paste -sd ' ' "$hold.messages" 2>/dev/null); grep -qx "$delete" "$hold.messages" 2>/dev/null; }
    poll 20 close_arrived || fail "$1: the close request (atom $delete) did not reach the program; it read: $SEEN"
    shot "$W" "$1-held"
    rm -f "$hold"
    if [ "$2" = garbage ]; then
        local box
        box=$(wait_window problab)
        shot_settled "$box" "$1-box"
        [ -s "$WORK/exit" ] && fail "$1: the program ended before its error box was closed"
        focus "$box"
        xdotool key Return
    fi
    local code
    code=$(wait_exit)
    [ "$code" = 0 ] || fail "$1: exit code $code after the close"
}

close_during_open results video
close_during_open failure garbage
