#!/usr/bin/env bash
# The longest run, both fields at 2147483647, with the count held to one thread that draws one
# after another (some seconds, so that screenshots can follow it): the video plays on while the
# trials are counted; a click into a field, a key and a click on the menu given meanwhile do
# nothing until the results are shown, and then act; Alt+F4 during the count ends the program,
# with exit code 0, once the run is over.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"
export PROBLAB_COUNT_THREADS=1 PROBLAB_COUNT_KERNEL=plain

start_wm
start_with_videos
run_experiment 1000 short  # results in the memo, which the long run clears while it counts

# shellcheck disable=SC2086 # MEMO is "X Y W H", the four numbers crop takes
memo=$(crop $MEMO)
# shellcheck disable=SC2086 # and so is VIDEO_MIDDLE
panel=$(crop $VIDEO_MIDDLE)
# shellcheck disable=SC2086 # and SECOND_FIELD_BOX
edit3=$(crop $SECOND_FIELD_BOX)
# The memo as empty as at start: the long run is counting.
counting() { [ "$(changed_pixels "$SHOTS/start.png" "$1" "$memo")" -lt 20 ]; }

# watch_count NAME [CHECK]: screenshots from now until the results show, kept as NAME-N; CHECK
# is run on each taken while counting, with MENU_OPEN saying whether a drop-down menu was open
# just before it. Sets WATCHED, how many were taken while counting, and
# FRAMES, how many of those show a new picture in the video panel.
watch_count() {
    local n=0 previous="" now
    WATCHED=0 FRAMES=0
    while :; do
        n=$((n + 1))
        now="$SHOTS/$1-$n.png"
        # A menu open before a screenshot that shows the count still going opened while counting.
        MENU_OPEN=no
        popup_open && MENU_OPEN=yes
        import -window "$W" "$now"
        counting "$now" || break
        WATCHED=$((WATCHED + 1))
        [ -n "$previous" ] && [ "$(changed_pixels "$previous" "$now" "$panel")" -gt 200 ] && FRAMES=$((FRAMES + 1))
        if [ -n "${2:-}" ]; then "$2" "$now"; fi
        previous=$now
        [ "$n" -lt 600 ] || fail "the long run showed no results within 600 screenshots"
    done
}

set_field "$FIRST_FIELD" 2147483647
set_field "$SECOND_FIELD" 2147483647
counting_now() { import -window "$W" "$WORK/now.png" && counting "$WORK/now.png"; }
# shellcheck disable=SC2086 # START_BUTTON is "X Y", the two coordinates click takes
click "$W" $START_BUTTON
poll 20 counting_now || fail "the long run did not clear the memo"
cp "$WORK/now.png" "$SHOTS/counting.png"
# While it counts: a click into the second field, a 5 typed, a click on the menu.
# shellcheck disable=SC2086 # SECOND_FIELD is "X Y", the two coordinates click takes
click "$W" $SECOND_FIELD
xdotool type -- 5
xdotool mousemove --window "$W" 50 $((MENU / 2)) click 1
# The field as it was when the count began, and no drop-down menu, in every screenshot taken
# while it counts.
unmoved() {
    [ "$(changed_pixels "$SHOTS/counting.png" "$1" "$edit3")" -lt 5 ] ||
        fail "the second field changed while counting (see $1)"
    [ "$MENU_OPEN" = no ] || fail "a menu opened while counting (before $1)"
}
watch_count during unmoved
[ "$WATCHED" -ge 3 ] || fail "the count ended before the input could be seen to wait: $WATCHED screenshots while counting"
[ "$FRAMES" -ge 1 ] || fail "the video showed no new picture in $WATCHED screenshots while counting"
# Then the run has shown its results, and the input it held acts: the menu opens, and the 5 is
# in the second field.
wait_popup
xdotool key Escape
shot "$W" after
[ "$(changed_pixels "$SHOTS/counting.png" "$SHOTS/after.png" "$edit3")" -gt 5 ] ||
    fail "the 5 typed during the count did not reach the second field afterwards"
echo "the video showed a new picture in $FRAMES of $WATCHED screenshots while counting"

# Alt+F4 while counting: the program ends once the run is over.
set_field "$SECOND_FIELD" 2147483647
# shellcheck disable=SC2086 # START_BUTTON is "X Y", the two coordinates click takes
click "$W" $START_BUTTON
poll 20 counting_now || fail "the second long run did not clear the memo"
# Alt+F4 once the window has the keyboard; the program notes the close request it reads.
before=$(close_requests)
closed_while_counting() {
    [ "$(close_requests)" -gt "$before" ] && return 0
    counting_now || fail "the count was over before the close request reached the program; active: $(xdotool getactivewindow 2>/dev/null), window $W"
    return 1
}
focus "$W"
xdotool key --clearmodifiers alt+F4
poll 20 closed_while_counting ||
    fail "Alt+F4 during the count reached the program as no close request within 20 s; active: $(xdotool getactivewindow 2>/dev/null), window $W; openbox: $(tail -c 300 "$WORK/openbox.log")"
shot "$W" close-held
counting "$SHOTS/close-held.png" || fail "the count was over before the close request came"
[ -s "$WORK/exit" ] && fail "the program ended during the count"
# The program ends when the count is over, and a count of 2147483647 throws takes its time: under
# AddressSanitizer, on 15 cores kept busy by a build, it went on for more than 20 s.
code=$(wait_exit_within 180)
[ "$code" = 0 ] || fail "exit code $code after the close during the count"
