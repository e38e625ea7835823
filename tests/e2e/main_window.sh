#!/usr/bin/env bash
# The main window: appears with its title, runs an experiment with the coin video playing in
# the panel, ends with exit code 0 when closed; and the Linux program writes nothing on standard
# error meanwhile (in a desktop session with no sound server, as the tests' is).
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"

start_wm
start_with_videos
# shellcheck disable=SC2086 # CHART is "X Y W H", the four numbers crop takes
chart=$(crop $CHART)
[ "$(count_colour "$SHOTS/start.png" "$chart" '#FF0000')" -lt 50 ] || fail "a red bar before the run"

# A longer first experiment, so that both bars have a body to see.
run_experiment 1000 run
# shellcheck disable=SC2086 # VIDEO_MIDDLE is "X Y W H", the four numbers crop takes
before=$(changed_pixels "$SHOTS/start.png" "$SHOTS/run-b.png" "$(crop $VIDEO_MIDDLE)")
[ "$before" -gt 200 ] || fail "nothing appeared in the video panel ($before pixels)"

close_main "the main window"
# Under Wine (WINE set), Wine's own notes come on standard error too.
[ -n "${WINE:-}" ] || [ ! -s "$WORK/program.log" ] ||
    fail "the program wrote on standard error: $(head -c 1000 "$WORK/program.log")"
