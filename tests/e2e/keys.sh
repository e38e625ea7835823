#!/usr/bin/env bash
# The keyboard alone: the keypad's Enter presses a focused button (Button1, a dialog button);
# F10, or Alt pressed and released, highlights the first menu title, the arrows move along the
# bar and open a submenu, Enter chooses, Escape leaves.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
ACCESSIBLE=1
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"
# The run is seeded with the counter at 0 (the e2e tests' library fixes it): 5 heads in the
# first experiment's 7 tosses, so both bars have a body, whatever chance would have given.
export PROBLAB_COUNTER=0

start_wm
start_with_videos

# The focus starts in the first trial field; two Tabs reach "Начать опыт".
focus "$W"
key_on text "Количество попыток в первом опыте" Tab
key_on text "Количество попыток во-втором опыте" Tab
key_on "$BUTTON_ROLE" "Начать опыт" KP_Enter
rm -f "$WORK/frame-old.png"
poll 15 ran "$W" keypad-run || fail "the keypad's Enter on Button1 started no run: $SEEN"

# Highlighted menu titles are painted in the selection colour.
highlight='#0078D7'
title1="105x$MENU+0+0"
title2="100x$MENU+110+0"
lit() {
    import -window "$W" "$WORK/bar.png" 2>/dev/null || return 1
    local first second
    first=$(count_colour "$WORK/bar.png" "$title1" "$highlight")
    second=$(count_colour "$WORK/bar.png" "$title2" "$highlight")
    SEEN="first title $first, second title $second highlighted pixels"
    case $1 in
    first) [ "$first" -gt 100 ] && [ "$second" -eq 0 ] ;;
    second) [ "$second" -gt 100 ] && [ "$first" -eq 0 ] ;;
    none) [ "$first" -eq 0 ] && [ "$second" -eq 0 ] ;;
    esac
}
expect_lit() { poll 10 lit "$1" || fail "$2: $SEEN"; }
no_popup() { ! popup_open; }

expect_lit none "a title is highlighted before any key"
xdotool key --clearmodifiers F10
expect_lit first "F10 did not highlight the first title"
cp "$WORK/bar.png" "$SHOTS/f10.png"
xdotool key Right
expect_lit second "Right did not move to the second title"
xdotool key Left
expect_lit first "Left did not move back to the first title"
xdotool key Down
wait_popup
import -window root "$SHOTS/submenu-by-keyboard.png"
xdotool key Escape
poll 10 no_popup || fail "Escape left the submenu open"
expect_lit first "after Escape in the submenu its title should stay highlighted"
xdotool key Escape
expect_lit none "a second Escape did not leave the menu"

# Alt pressed and released does the same; Right, Enter then chooses "О программе".
xdotool key --clearmodifiers alt
expect_lit first "Alt pressed and released did not highlight the first title"
xdotool key Right
expect_lit second "Right did not move to the second title"
xdotool key Return
A=$(wait_window "О программе")
focus "$A"
xdotool key --clearmodifiers alt+F4
wait_gone "О программе"

# F10, Down opens "Выбор типа опыта" on its first entry; Down, Enter takes "Бросание кубика".
focus "$W"
xdotool key --clearmodifiers F10
expect_lit first "F10 did not highlight the first title"
xdotool key Down
wait_popup
menu_key Down submenu-first-lit
xdotool key Return
D=$(wait_window "Выберите сторону кубика")
shot_settled "$W" before-keypad-choice
# The focus starts on "1"; three Tabs reach "4", which the keypad's Enter presses.
focus "$D"
key_on "$BUTTON_ROLE" 1 Tab
key_on "$BUTTON_ROLE" 2 Tab
key_on "$BUTTON_ROLE" 3 Tab
key_on "$BUTTON_ROLE" 4 KP_Enter
wait_gone "Выберите сторону кубика"
# shellcheck disable=SC2086 # BANNER is "X Y W H", the four numbers crop takes
banner=$(crop $BANNER)
banner_changed() {
    import -window "$W" "$WORK/banner.png" 2>/dev/null || return 1
    SEEN=$(changed_pixels "$SHOTS/before-keypad-choice.png" "$WORK/banner.png" "$banner")
    [ "$SEEN" -gt 50 ]
}
poll 10 banner_changed || fail "the banner did not change after the keypad's Enter on \"4\" ($SEEN pixels)"
cp "$WORK/banner.png" "$SHOTS/after-keypad-choice.png"

close_main "the main window"
