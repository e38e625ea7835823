#!/usr/bin/env bash
# The result chart of the real program: the start state, a default run, a run of 0% and one of
# 100%, each in a screenshot. The bars stand at heights in proportion to their percentages, and
# the chart shows the window's grey, never a white back wall.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"
# Every run is seeded with the counter at 0, which the e2e tests' clock fixes: the first toss
# after it is heads, so one toss gives 100% for certain, and the default run 71% and 50%.
export PROBLAB_COUNTER=0

start_wm
start_with_videos
# shellcheck disable=SC2086 # CHART is "X Y W H", the four numbers crop takes
chart=$(crop $CHART)
# shellcheck disable=SC2046,SC2086 # and so is what frameless gives
inside=$(crop $(frameless $CHART))  # without the chart's own frame

# bar_box PNG '#RRGGBB': the bounding box of that colour in the chart, as W H X Y; empty if none.
bar_box() {
    local box
    box=$(convert "$1" -crop "$chart" +repage -fill black +opaque "$2" -trim -format '%w %h %X %Y' info: 2>/dev/null |
        tr -d '+')
    # Trimming an image with nothing but black leaves one pixel at -1,-1.
    [ "${box##* }" = -1 ] || echo "$box"
}
no_white() {
    local white
    white=$(count_colour "$1" "$inside" '#FFFFFF')
    [ "$white" -eq 0 ] || fail "$white white pixels in the chart of $(basename "$1")"
}
# chart_shows NAME TEST: the newest screenshot's chart passes TEST (a function given the PNG)
# and is the same as in the screenshot before; it is kept as NAME. For poll.
chart_shows() {
    local png="$SHOTS/$1.png"
    shot "$W" "$1"
    SEEN="the chart of $1.png does not pass $2"
    if "$2" "$png"; then
        SEEN="the chart of $1.png is still changing"
        [ -f "$WORK/chart-old.png" ] && [ "$(changed_pixels "$WORK/chart-old.png" "$png" "$chart")" = 0 ] && return 0
        cp "$png" "$WORK/chart-old.png"
    fi
    return 1
}
# wait_chart NAME TEST SECONDS: polls chart_shows for so long.
wait_chart() {
    rm -f "$WORK/chart-old.png"
    poll "$3" chart_shows "$1" "$2"
}

no_white "$SHOTS/start.png"
[ -z "$(bar_box "$SHOTS/start.png" '#FF0000')$(bar_box "$SHOTS/start.png" '#01FE00')" ] || fail "a bar before the run"

# The default run: 7 and 10000 tosses, 71% and 50%.
differs_from_start() { [ "$(changed_pixels "$SHOTS/start.png" "$1" "$chart")" -gt 0 ]; }
# shellcheck disable=SC2086 # START_BUTTON is "X Y", the two coordinates click takes
click "$W" $START_BUTTON
wait_chart run differs_from_start 20 || fail "no results in the chart within 20 s: $SEEN"
no_white "$SHOTS/run.png"
read -r _ run_red _ _ <<<"$(bar_box "$SHOTS/run.png" '#FF0000')"
read -r _ run_green _ _ <<<"$(bar_box "$SHOTS/run.png" '#01FE00')"
{ [ -n "$run_red" ] && [ -n "$run_green" ]; } || fail "not both bars after the default run"

# No draws at all: both percentages are 0 and no bar has a body.
set_field "$FIRST_FIELD" -5
set_field "$SECOND_FIELD" -5
no_bars() { differs_from_start "$1" && [ -z "$(bar_box "$1" '#FF0000')$(bar_box "$1" '#01FE00')" ]; }
# shellcheck disable=SC2086 # START_BUTTON is "X Y", the two coordinates click takes
click "$W" $START_BUTTON
wait_chart zero no_bars 20 || fail "bars left after a run of 0%: $SEEN"
no_white "$SHOTS/zero.png"

# One toss each, heads both times: both bars stand at 100%.
set_field "$FIRST_FIELD" 1
set_field "$SECOND_FIELD" 1
full_bars() {
    local red green
    red=$(bar_box "$1" '#FF0000')
    green=$(bar_box "$1" '#01FE00')
    [ -n "$red" ] && [ -n "$green" ] && [ "${red%% *}" -gt 0 ] && [ "$(cut -d' ' -f2,4 <<<"$red")" = "$(cut -d' ' -f2,4 <<<"$green")" ]
}
# shellcheck disable=SC2086 # START_BUTTON is "X Y", the two coordinates click takes
click "$W" $START_BUTTON
wait_chart full full_bars 20 || fail "no run of 100% within 20 s: $SEEN"
no_white "$SHOTS/full.png"
read -r _ full_height _ full_top <<<"$(bar_box "$SHOTS/full.png" '#FF0000')"
# The full bar starts just under the chart's title area and the marks above it; the default
# run's bars stand at 71% and 50% of it, to a pixel's rounding.
[ "$full_top" -gt 20 ] || fail "the full bar reaches up to $full_top"
share_of_full() {
    local percent=$(($2 * 100 / full_height))
    { [ "$percent" -ge $(($3 - 2)) ] && [ "$percent" -le $(($3 + 1)) ]; } ||
        fail "the default run's $1 bar is $2 pixels high, $percent% of a full one ($full_height), not $3%"
}
share_of_full first "$run_red" 71
share_of_full second "$run_green" 50

close_main "the main window"
