#!/usr/bin/env bash
# The windows as they were designed, whatever the desktop: under a dark GTK theme they keep the
# light system colours (window grey, white fields, black text, the blue banner), and at the
# scale factors 1.5 and 2 the result box keeps its whole frame. Each case leaves a screenshot
# after a run, for a person to look at.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
ACCESSIBLE=1
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"
# The runs are seeded with the counter at 0 (the e2e tests' library fixes it): 5 heads in the
# first experiment's 7 tosses, so both bars have a body, whatever chance would have given.
export PROBLAB_COUNTER=0

gtk3=$(find /usr/lib/*/qt6/plugins/platformthemes -name 'libqgtk3.so' 2>/dev/null | head -n 1)
[ -n "$gtk3" ] || fail "Qt's GTK platform theme is not installed (qt6-gtk-platformtheme)"
mkdir -p "$WORK/run"
cp "$VIDEOS/Руб.wmv" "$VIDEOS/Куб.wmv" "$WORK/run/"
start_wm

pixels() { convert "$1" -crop "$2" +repage -format '%[fx:w*h]' info:; }

bars() {
    import -window "$W" "$WORK/now.png" 2>/dev/null || return 1
    local red
    # shellcheck disable=SC2086 # CHART is "X Y W H", the four numbers crop takes
    red=$(count_colour "$WORK/now.png" "$(crop $CHART)" '#FF0000')
    SEEN="$red red pixels"
    [ "$red" -gt 100 ]
}

# look NAME SCALE ENV...: starts the program with ENV, runs the default experiment from the
# keyboard and keeps a settled screenshot as NAME.
look() {
    local name=$1
    S=$2
    shift 2
    start_program "$WORK/run" "$@"
    W=$(wait_window "Опыты по теории вероятности")
    MENU=$(menu_height "$W")
    shot_settled "$W" "$name-start"
    # From the first trial field two Tabs reach "Начать опыт"; each key waits for the focus it
    # expects.
    focus "$W"
    key_on text "Количество попыток в первом опыте" Tab
    key_on text "Количество попыток во-втором опыте" Tab
    key_on "$BUTTON_ROLE" "Начать опыт" space
    poll 20 bars || fail "$name: no bars after the run ($SEEN)"
    shot_settled "$W" "$name"
}

look dark-theme 1 QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
png="$SHOTS/dark-theme.png"
# share WHAT CROP COLOUR PERCENT: at least PERCENT of the crop has exactly that colour.
share() {
    local n total
    n=$(count_colour "$png" "$2" "$3")
    total=$(pixels "$png" "$2")
    [ $((n * 100)) -ge $((total * $4)) ] || fail "$1: $n of $total pixels are $3 in $2"
}
share "the window (clBtnFace)" "$(crop 20 20 120 30)" '#F0F0F0' 95
share "the result box (clWindow)" "$(crop 300 136 180 12)" '#FFFFFF' 95
share "the trial field (clWindow)" "$(crop 232 68 30 15)" '#FFFFFF' 60
# Text is smoothed: count the pixels darker than a quarter of white.
dark=$(convert "$png" -crop "$(crop 16 65 190 13)" +repage -colorspace Gray -threshold 25% -format '%[fx:round((1-mean)*w*h)]' info:)
[ "$dark" -gt 100 ] || fail "the label is not written in black (clWindowText): $dark dark pixels"
# shellcheck disable=SC2086 # BANNER is "X Y W H", the four numbers crop takes
[ "$(count_colour "$png" "$(crop $BANNER)" '#0000FF')" -gt 100 ] || fail "the banner is not blue"
close_main "the main window"

# frame WHAT CROP LENGTH: the crop, a strip across the result box's edge, holds a line of the
# frame's grey (neither the box's white nor the window's grey) at least LENGTH pixels long.
frame() {
    local total other
    total=$(pixels "$png" "$2")
    other=$(($(count_colour "$png" "$2" '#FFFFFF') + $(count_colour "$png" "$2" '#F0F0F0')))
    [ $((total - other)) -ge "$3" ] || fail "$1 at scale $S: only $((total - other)) frame pixels in $2"
}
for scale in 1.5 2; do
    look "scale-$scale" "$scale" QT_SCALE_FACTOR="$scale"
    png="$SHOTS/scale-$scale.png"
    frame "the result box's right edge" "$(crop 502 110 3 35)" "$(at 35)"
    frame "the result box's bottom edge" "$(crop 300 152 190 3)" "$(at 190)"
    close_main "the main window"
done
