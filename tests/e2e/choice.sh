#!/usr/bin/env bash
# Choosing the die through the menu, the face 4 in its dialog, a run with the die video; the
# About window; closing the main window while another window is open.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
. "$(dirname "$0")/lib.sh"

start_wm
run="$WORK/run"
mkdir -p "$run"
cp "$VIDEOS/Руб.wmv" "$VIDEOS/Куб.wmv" "$run/"
start_program "$run"
W=$(wait_window "Опыты по теории вероятности")
MENU=$(menu_height "$W")
sleep 0.5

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
# "4" is the first button of the second row.
xdotool mousemove --window "$D" $((24 + 37)) $((48 + 12)) click 1
for _ in $(seq 30); do
    [ -z "$(xdotool search --onlyvisible --name '^Выберите сторону кубика$' 2>/dev/null)" ] && break
    sleep 0.1
done
[ -z "$(xdotool search --onlyvisible --name '^Выберите сторону кубика$' 2>/dev/null)" ] || fail "the die dialog stayed open"

click "$W" 242 75
xdotool key ctrl+a
xdotool type --delay 30 "600"
click "$W" 394 77
sleep 0.4
shot "$W" die-run-a
sleep 1
shot "$W" die-run-b
panel="100x140+70+$((MENU + 160))"
changed=$(changed_pixels "$SHOTS/die-run-a.png" "$SHOTS/die-run-b.png" "$panel")
[ "$changed" -gt 200 ] || fail "the die video did not play ($changed pixels changed)"
chart="218x162+286+$((MENU + 160))"
[ "$(count_colour "$SHOTS/die-run-b.png" "$chart" '#FF0000')" -gt 100 ] || fail "no red bar after the die run"
[ "$(count_colour "$SHOTS/die-run-b.png" "$chart" '#01FE00')" -gt 100 ] || fail "no green bar after the die run"

# "О программе" on the menu bar, right of "Выбор типа опыта".
xdotool mousemove --window "$W" 155 $((MENU / 2)) click 1
A=$(wait_window "О программе")
sleep 0.4
shot "$A" about
xdotool windowactivate --sync "$A" key --clearmodifiers alt+F4
for _ in $(seq 30); do
    [ -z "$(xdotool search --onlyvisible --name '^О программе$' 2>/dev/null)" ] && break
    sleep 0.1
done
[ -z "$(xdotool search --onlyvisible --name '^О программе$' 2>/dev/null)" ] || fail "the About window did not close"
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
