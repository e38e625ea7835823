#!/usr/bin/env bash
# Choosing the die through the menu, the face 4 in its dialog, a run with the die video; the
# About window; closing the main window while another window is open.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"

start_wm
start_with_videos

# "Выбор типа опыта", then its second entry, "Бросание кубика": the menu opens with no entry
# highlighted, the first Down takes the first, the second Down the second.
focus "$W"
xdotool mousemove --window "$W" 50 $((MENU / 2)) click 1
wait_popup
shot "$W" menu-open
import -window root "$SHOTS/menu-open-screen.png"
menu_key Down menu-none-lit
menu_key Down menu-first-lit
xdotool key Return
D=$(wait_window "Выберите сторону кубика")
shot_settled "$D" die-dialog
shot_settled "$W" die-banner
# Moved by the user, it comes back at the same place after it was hidden.
xdotool windowmove --sync "$D" 600 420
geometry() { xdotool getwindowgeometry "$1" | grep -E 'Position|Geometry'; }
moved() { SEEN=$(geometry "$D"); grep -q 'Position: 6[0-9][0-9],4[0-9][0-9]' <<<"$SEEN"; }
poll 10 moved || fail "the die dialog did not move: $SEEN"
placed=$(geometry "$D")
# "4" is the first button of the second row.
xdotool mousemove --window "$D" $((24 + 37)) $((48 + 12)) click 1
wait_gone "Выберите сторону кубика"

run_experiment 600 die-run

focus "$W"
xdotool mousemove --window "$W" 50 $((MENU / 2)) click 1
wait_popup
menu_key Down menu-again-none-lit
menu_key Down menu-again-first-lit
xdotool key Return
D=$(wait_window "Выберите сторону кубика")
back() { SEEN=$(geometry "$D"); [ "$SEEN" = "$placed" ]; }
poll 10 back || fail "the die dialog came back elsewhere: $placed / $SEEN"
# Escape must do nothing. The Tab after it moves the focus mark, so once the dialog looks
# different both keys have been handled, and the dialog must still be there.
focus "$D"
shot_settled "$D" die-dialog-again
xdotool key --clearmodifiers Escape Tab
focus_moved() {
    import -window "$D" "$WORK/after-keys.png" 2>/dev/null || return 1
    SEEN=$(pixel_difference "$SHOTS/die-dialog-again.png" "$WORK/after-keys.png")
    [ -n "$SEEN" ] && [ "$SEEN" -gt 0 ]
}
poll 10 focus_moved || fail "Escape, Tab changed nothing in the die dialog ($SEEN pixels)"
cp "$WORK/after-keys.png" "$SHOTS/die-dialog-after-tab.png"
[ -n "$(xdotool search --onlyvisible --name '^Выберите сторону кубика$')" ] || fail "Escape closed the die dialog"
close_window "$D" "Выберите сторону кубика"

# "О программе" on the menu bar, right of "Выбор типа опыта".
xdotool mousemove --window "$W" 155 $((MENU / 2)) click 1
A=$(wait_window "О программе")
shot_settled "$A" about
close_window "$A" "О программе"

# The About window again, left open while the main window is closed. That it opens again is
# also the proof that closing it left the program running.
xdotool mousemove --window "$W" 155 $((MENU / 2)) click 1
wait_window "О программе" >/dev/null
[ -s "$WORK/exit" ] && fail "closing the About window ended the program"
[ -n "$(xdotool search --onlyvisible --name '^Опыты по теории вероятности$')" ] || fail "the main window went away"
close_main "the main window with the About window open"
