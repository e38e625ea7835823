#!/usr/bin/env bash
# The main window: appears with its title, runs an experiment with the coin video playing in
# the panel, ends with exit code 0 when closed; without the coin video only the start-up
# failure box appears and the exit code is 1.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
. "$(dirname "$0")/lib.sh"

start_wm
start_with_videos
chart="218x162+286+$((MENU + 160))"
[ "$(count_colour "$SHOTS/start.png" "$chart" '#FF0000')" -lt 50 ] || fail "a red bar before the run"

# A longer first experiment, so that both bars have a body to see.
run_experiment 1000 run
before=$(changed_pixels "$SHOTS/start.png" "$SHOTS/run-b.png" "100x140+70+$((MENU + 160))")
[ "$before" -gt 200 ] || fail "nothing appeared in the video panel ($before pixels)"

xdotool windowactivate --sync "$W" key --clearmodifiers alt+F4
code=$(wait_exit)
[ "$code" = 0 ] || fail "exit code $code after closing the main window"

# Without the coin video: the start-up failure box and nothing else.
empty="$WORK/empty"
mkdir -p "$empty"
start_program "$empty"
B=$(wait_window "Application Error")
shot_settled "$B" startup-failure
[ -z "$(xdotool search --onlyvisible --name '^Опыты по теории вероятности$' 2>/dev/null)" ] || fail "the main window appeared"
visible=$(xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r id; do
    name=$(xdotool getwindowname "$id" 2>/dev/null || true)
    [ -n "$name" ] && [ "$name" != "openbox" ] && echo "$name"
done | sort -u)
[ "$visible" = "Application Error" ] || fail "windows other than the failure box: $visible"
xdotool windowactivate --sync "$B" key Return
code=$(wait_exit)
[ "$code" = 1 ] || fail "exit code $code after the start-up failure"
echo "1 passed, 0 failed"
