#!/usr/bin/env bash
# Choosing the die through the menu, the face 4 in its dialog, a run with the die video; the
# About window; closing the main window while another window is open.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
. "$(dirname "$0")/lib.sh"

start_wm
start_with_videos

# "Выбор типа опыта", then its second entry, "Бросание кубика".
xdotool mousemove --window "$W" 50 $((MENU / 2)) click 1
sleep 0.4
shot "$W" menu-open
import -window root "$SHOTS/menu-open-screen.png"
xdotool key Down Down Return
D=$(wait_window "Выберите сторону кубика")
sleep 0.4
shot "$D" die-dialog
shot "$W" die-banner
# Moved by the user, it comes back at the same place after it was hidden.
xdotool windowmove --sync "$D" 600 420
sleep 0.3
placed=$(xdotool getwindowgeometry "$D" | grep -E 'Position|Geometry')
# "4" is the first button of the second row.
xdotool mousemove --window "$D" $((24 + 37)) $((48 + 12)) click 1
wait_gone "Выберите сторону кубика"

run_experiment 600 die-run

xdotool mousemove --window "$W" 50 $((MENU / 2)) click 1
sleep 0.4
xdotool key Down Down Return
D=$(wait_window "Выберите сторону кубика")
sleep 0.3
again=$(xdotool getwindowgeometry "$D" | grep -E 'Position|Geometry')
[ "$again" = "$placed" ] || fail "the die dialog came back elsewhere: $placed / $again"
xdotool windowactivate --sync "$D" key --clearmodifiers Escape
sleep 0.3
[ -n "$(xdotool search --onlyvisible --name '^Выберите сторону кубика$')" ] || fail "Escape closed the die dialog"
xdotool windowactivate --sync "$D" key --clearmodifiers alt+F4
wait_gone "Выберите сторону кубика"

# "О программе" on the menu bar, right of "Выбор типа опыта".
xdotool mousemove --window "$W" 155 $((MENU / 2)) click 1
A=$(wait_window "О программе")
sleep 0.4
shot "$A" about
xdotool windowactivate --sync "$A" key --clearmodifiers alt+F4
wait_gone "О программе"
sleep 0.3
[ -s "$WORK/exit" ] && fail "closing the About window ended the program"
[ -n "$(xdotool search --onlyvisible --name '^Опыты по теории вероятности$')" ] || fail "the main window went away"

# The About window again, left open while the main window is closed.
xdotool mousemove --window "$W" 155 $((MENU / 2)) click 1
wait_window "О программе" >/dev/null
xdotool windowactivate --sync "$W" key --clearmodifiers alt+F4
code=$(wait_exit)
[ "$code" = 0 ] || fail "exit code $code after closing the main window with the About window open"
echo "1 passed, 0 failed"
