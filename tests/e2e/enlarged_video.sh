#!/usr/bin/env bash
# The video panel in an enlarged and in a maximised window: after a coin run, once its video
# has ended, and during a die run, resized while its video plays and the trials are counted.
# Each time the panel must show the video's picture (the last one, or one of those it plays)
# scaled into the panel as the program scales it, decoded here with ffmpeg and scaled with
# ImageMagick, with the panel's own colour around the picture; and the panel, which grows
# under the result box and the chart, must leave both whole above it, as they are at the
# window's designed size, where nothing covers them: the results stay in sight. Only the
# controls that keep their place cover the panel: the two button groups, the result box and
# the chart.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"

# Every frame of both videos, in order, as the media layer decodes them.
for video in Руб Куб; do
    mkdir -p "$WORK/frames-$video"
    ffmpeg -v error -i "$VIDEOS/$video.wmv" -pix_fmt rgb24 "$WORK/frames-$video/%03d.png" ||
        fail "ffmpeg could not decode $video.wmv"
done

# The panel's box in the client area: it keeps its distances to the four edges.
panel_box() {
    local width height
    width=$(xwininfo -id "$W" | awk '/Width:/ {print $2}')
    height=$(xwininfo -id "$W" | awk '/Height:/ {print $2}')
    echo "$PANEL_LEFT $PANEL_TOP $((width - PANEL_LEFT - PANEL_RIGHT)) $((height - MENU - PANEL_TOP - PANEL_BOTTOM))"
}

# over_panel BOX...: ImageMagick's -draw arguments for each box of the client area (X Y W H),
# in the coordinates of the panel's box; what lies outside the panel is clipped.
over_panel() {
    local box x y w h
    for box in "$@"; do
        read -r x y w h <<<"$box"
        x=$((x - PANEL_LEFT)) y=$((y - PANEL_TOP))
        echo -draw
        echo "rectangle $x,$y $((x + w - 1)),$((y + h - 1))"
    done
}

# The result box and the chart, where they lie over the panel, are left out of the panel's
# comparison in both pictures, painted over in a colour neither has: results_whole looks at them.
RESULTS_MASK="#FF00FF"
mask_results() {
    local draw
    mapfile -t draw < <(over_panel "$MEMO" "$CHART")
    convert "$1" -fill "$RESULTS_MASK" "${draw[@]}" "$1"
}

# expected FRAME PANEL_W PANEL_H OUT: what the panel's box should show with FRAME as the
# video's picture: the picture kept in proportion and centred (whole pixels, as the program
# places it), the panel's own colour around it, the two button groups over it, and the result
# box and the chart masked.
expected() {
    local frame=$1 pw=$2 ph=$3 out=$4 fw fh tw th draw
    read -r fw fh <<<"$(identify -format "%w %h" "$frame")"
    tw=$((ph * fw / fh)) th=$ph
    if [ "$tw" -gt "$pw" ]; then tw=$pw th=$((pw * fh / fw)); fi
    mapfile -t draw < <(over_panel "$BUTTON_GROUP1" "$BUTTON_GROUP2")
    convert -size "${pw}x${ph}" "xc:$BTN_FACE" \( "$frame" -filter Triangle -resize "${tw}x${th}!" \) \
        -geometry "+$(((pw - tw) / 2))+$(((ph - th) / 2))" -composite -fill "$BTN_FACE" "${draw[@]}" "$out"
    mask_results "$out"
}

# Pixels of the panel that differ from what is expected by more than scaling makes: a picture
# scaled by Qt and by ImageMagick differs by a shade here and there, a patch of another
# control's colour over the video's backdrop (only a little lighter) by more, and everywhere.
FUZZ=1.5%

# shows NAME VIDEO FRAMES...: the newest screenshot, kept as NAME, shows in the panel one of
# the FRAMES (numbers of VIDEO's frames, the first 1), each compared as expected at the panel's
# present size. SEEN keeps the frame that came closest.
shows() {
    local name=$1 video=$2 box pw ph frame got best=
    shift 2
    box=$(panel_box)
    read -r _ _ pw ph <<<"$box"
    import -window "$W" "$WORK/now.png" 2>/dev/null || return 1
    # shellcheck disable=SC2086 # box is "X Y W H", the four numbers crop takes
    convert "$WORK/now.png" -crop "$(crop $box)" +repage "$WORK/panel.png"
    mask_results "$WORK/panel.png"
    SEEN="panel $box:"
    for frame in "$@"; do
        local reference="$WORK/expected-$video-${pw}x$ph-$frame.png"
        [ -f "$reference" ] || expected "$WORK/frames-$video/$(printf %03d "$frame").png" "$pw" "$ph" "$reference"
        got=$(compare -metric AE -fuzz "$FUZZ" "$WORK/panel.png" "$reference" "$WORK/difference.png" 2>&1 | sed 's/[^0-9].*//')
        if [ -z "$best" ] || [ "${got:-999999999}" -lt "${best%% *}" ]; then
            best="$got $frame"
            cp "$WORK/difference.png" "$WORK/best-difference.png"
            cp "$reference" "$WORK/best-expected.png"
        fi
        # A few stray pixels, as scaling differs, not a patch.
        if [ -n "$got" ] && [ "$got" -le $((pw * ph / 500)) ]; then
            cp "$WORK/now.png" "$SHOTS/$name.png"
            cp "$WORK/panel.png" "$SHOTS/$name-panel.png"
            cp "$reference" "$SHOTS/$name-expected.png"
            echo "$name: the panel ($box) shows frame $frame of $video.wmv, $got pixels off"
            return 0
        fi
    done
    SEEN="$SEEN frame ${best#* } came closest, ${best%% *} of $((pw * ph)) pixels differ"
    return 1
}

# expect NAME VIDEO FRAMES...: waits until the panel shows one of the FRAMES, as shows says.
expect() {
    local name=$1
    if ! poll 30 shows "$@"; then
        cp "$WORK/now.png" "$SHOTS/$name-failed.png"
        cp "$WORK/panel.png" "$SHOTS/$name-failed-panel.png"
        cp "$WORK/best-expected.png" "$SHOTS/$name-failed-expected.png"
        cp "$WORK/best-difference.png" "$SHOTS/$name-failed-difference.png"
        fail "$name: the panel does not show the video's picture scaled to its size; $SEEN (see $SHOTS/$name-failed*.png)"
    fi
}

sized() {
    SEEN=$(xwininfo -id "$W" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    [ "$SEEN" = "$1" ]
}

# enlarge WIDTH HEIGHT: the window, menu bar included, takes that size.
enlarge() {
    xdotool windowsize "$W" "$1" "$2"
    poll 20 sized "$1x$2" || fail "the window did not take the size $1x$2; it is $SEEN"
}

maximised() {
    SEEN=$(xprop -id "$W" _NET_WM_STATE 2>/dev/null)
    grep -q _NET_WM_STATE_MAXIMIZED_VERT <<<"$SEEN" && grep -q _NET_WM_STATE_MAXIMIZED_HORZ <<<"$SEEN"
}

restored() { ! maximised && sized 800x560; }

# maximise [toggle]: a double click on the window's title bar, as openbox maximises a window
# (and gives a maximised one back the size it had before, here always 800x560).
maximise() {
    local x y width top
    x=$(xwininfo -id "$W" | awk '/Absolute upper-left X:/ {print $4}')
    y=$(xwininfo -id "$W" | awk '/Absolute upper-left Y:/ {print $4}')
    width=$(xwininfo -id "$W" | awk '/Width:/ {print $2}')
    top=$(xprop -id "$W" _NET_FRAME_EXTENTS | awk -F', *' '{print $3}')
    { [ -n "$top" ] && [ "$top" -gt 4 ]; } || fail "no title bar above the window: frame extents '$top'"
    # A double click on the title bar, which openbox takes for maximise (or restore): two
    # presses of the left button, sent one after the other.
    xdotool mousemove $((x + width / 2)) $((y - top / 2)) click 1 click 1
    if [ "${1:-}" = toggle ]; then
        poll 20 restored || fail "a double click on the title bar of the maximised window did not restore it: $SEEN"
    else
        poll 20 maximised || fail "a double click on the title bar did not maximise the window: $SEEN"
    fi
}

# differing SHOT REFERENCE: how many pixels of the result box and of the chart differ between
# the two screenshots of the main window, as "MEMO CHART".
differing() {
    local memo chart
    # shellcheck disable=SC2086 # MEMO and CHART are "X Y W H", the four numbers crop takes
    memo=$(changed_pixels "$1" "$2" "$(crop $MEMO)") chart=$(changed_pixels "$1" "$2" "$(crop $CHART)")
    echo "${memo:-unknown} ${chart:-unknown}"
}

# in_sight NAME REFERENCE...: the screenshot NAME shows the result box and the chart whole,
# pixel for pixel as one of the REFERENCE screenshots, taken with the same results at the
# designed size, where the panel reaches neither.
in_sight() {
    local name=$1 reference seen=""
    shift
    for reference in "$@"; do
        read -r memo chart <<<"$(differing "$SHOTS/$name.png" "$SHOTS/$reference.png")"
        if [ "$memo" = 0 ] && [ "$chart" = 0 ]; then
            echo "$name: the result box and the chart are whole, as in $reference"
            return 0
        fi
        seen="$seen; as against $reference, $memo pixels of the result box and $chart of the chart differ"
    done
    fail "$name: the result box or the chart is not in sight${seen} (see $SHOTS/$name.png)"
}

# The long count of the die run below on one thread that draws one after another: it lasts
# some seconds, while the window changes size and the video plays.
export PROBLAB_COUNT_THREADS=1 PROBLAB_COUNT_KERNEL=plain
start_wm
start_with_videos
last_coin=$(find "$WORK/frames-Руб" -mindepth 1 -maxdepth 1 | wc -l)
last_die=$(find "$WORK/frames-Куб" -mindepth 1 -maxdepth 1 | wc -l)

# The coin video at the design size, to its end; then the window enlarged and maximised.
run_experiment 1000 coin-run
expect coin-ended Руб "$last_coin"
enlarge 800 560
expect coin-enlarged Руб "$last_coin"
in_sight coin-enlarged coin-ended
maximise
expect coin-maximised Руб "$last_coin"
in_sight coin-maximised coin-ended

# The die, face 4, through the menu: its second entry, then the first button of the dialog's
# second row.
focus "$W"
xdotool mousemove --window "$W" 50 $((MENU / 2)) click 1
wait_popup
menu_key Down menu-none-lit
menu_key Down menu-first-lit
xdotool key Return
D=$(wait_window "Выберите сторону кубика")
shot_settled "$D" die-dialog
xdotool mousemove --window "$D" $((24 + 37)) $((48 + 12)) click 1
wait_gone "Выберите сторону кубика"

# What the panel should show at both sizes, made beforehand, so that a screenshot taken while
# the video plays is compared at once.
read -r _ _ max_w max_h <<<"$(panel_box)"
enlarged_w=$((800 - PANEL_LEFT - PANEL_RIGHT)) enlarged_h=$((560 - MENU - PANEL_TOP - PANEL_BOTTOM))
for frame in $(seq "$last_die"); do
    for size in "$max_w $max_h" "$enlarged_w $enlarged_h"; do
        read -r pw ph <<<"$size"
        expected "$WORK/frames-Куб/$(printf %03d "$frame").png" "$pw" "$ph" "$WORK/expected-Куб-${pw}x$ph-$frame.png"
    done
done

# A long first count: the result box stays as empty, and the chart shows the two zero bars, as
# at start, while the run counts.
set_field "$FIRST_FIELD" 2147483647
counting() { [ "$(differing "$SHOTS/start.png" "$WORK/now.png")" = "0 0" ]; }
counting_now() { import -window "$W" "$WORK/now.png" && counting; }
# The middle half of the panel, where the die rolls.
read -r px py pw ph <<<"$(panel_box)"
middle=$(crop $((px + pw / 4)) $((py + ph / 4)) $((pw / 2)) $((ph / 2)))
playing() {
    import -window "$W" "$WORK/new.png" 2>/dev/null || return 1
    SEEN="$(changed_pixels "$WORK/old.png" "$WORK/new.png" "$middle") pixels of the panel changed"
    mv "$WORK/new.png" "$WORK/old.png"
    [ "${SEEN%% *}" -gt 200 ]
}
# shellcheck disable=SC2086 # START_BUTTON is "X Y", the two coordinates click takes
click "$W" $START_BUTTON
poll 20 counting_now || fail "the long run did not clear the memo"
import -window "$W" "$WORK/old.png"
poll 20 playing || fail "the die video does not play in the maximised window: $SEEN"

# Back to the size it had before it was maximised, and maximised again, while the video plays.
maximise toggle
expect die-restored Куб $(seq "$last_die")
counting || echo "die-restored: the count was over when the screenshot was taken"
maximise
expect die-maximised Куб $(seq "$last_die")
counting || echo "die-maximised: the count was over when the screenshot was taken"

# The last picture stays once the video has ended, and the results come.
expect die-ended Куб "$last_die"
counted() { ! counting_now; }
poll 120 counted || fail "the long run showed no results within 120 s"
expect die-results Куб "$last_die"

# The results at the designed size, where nothing covers them; every screenshot of the die run
# shows them whole as there, or, taken while it counted, as at start.
maximise toggle
enlarge 511 $(($(at "$CLIENT_HEIGHT") + MENU))
shot_settled "$W" die-designed
in_sight die-results die-designed
for name in die-restored die-maximised die-ended; do
    in_sight "$name" start die-designed
done
close_main "the main window"
