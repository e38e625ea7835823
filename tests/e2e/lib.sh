# Helpers for driving the real program in a real X server, as a person would: xdotool to
# click and type, ImageMagick's import to look. Sourced by the e2e scripts, which run under
# xvfb-run with DISPLAY set.
set -euo pipefail

# The script sets SHOTS (where screenshots go) and PROBLAB (the binary) before or after.
: "${SHOTS:?}"
mkdir -p "$SHOTS"
WORK=$(mktemp -d)
PROGRAM_PID=
WM_PID=

cleanup() {
    [ -n "$PROGRAM_PID" ] && pkill -P "$PROGRAM_PID" 2>/dev/null || true
    [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    import -window root "$SHOTS/failure-$(date +%s).png" 2>/dev/null || true
    exit 1
}

start_wm() {
    openbox >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    fail "openbox did not start"
}

# start_program DIR: runs the program with DIR as its working directory.
start_program() {
    rm -f "$WORK/exit"
    (
        cd "$1"
        code=0
        "$PROBLAB" || code=$?
        echo "$code" >"$WORK/exit"
    ) >"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
}

# wait_window TITLE: prints the id of the visible window with exactly that title.
wait_window() {
    local id
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
            echo "$id"
            return 0
        done
        sleep 0.1
    done
    fail "no window titled '$1'"
}

# wait_gone TITLE: fails unless the window with that title is hidden within three seconds.
wait_gone() {
    for _ in $(seq 30); do
        [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    fail "the window '$1' stayed open"
}

# Returns once the program has ended and prints its exit code.
wait_exit() {
    for _ in $(seq 100); do
        [ -s "$WORK/exit" ] && break
        sleep 0.1
    done
    [ -s "$WORK/exit" ] || fail "the program did not end"
    cat "$WORK/exit"
}

# Height of the menu bar above the client area: the window is the client area's 335 rows plus it.
menu_height() {
    local h
    h=$(xwininfo -id "$1" | awk '/Height:/ {print $2}')
    echo $((h - 335))
}

# click WINDOW X Y, in client-area coordinates of the main window (below its menu bar).
click() {
    xdotool mousemove --window "$1" "$2" $(($3 + MENU)) click 1
}

shot() { import -window "$1" "$SHOTS/$2.png"; }

# count_colour PNG GEOMETRY '#RRGGBB': pixels of exactly that colour inside the crop.
count_colour() {
    convert "$1" -crop "$2" +repage txt:- | grep -ci "$3" || true
}

# Different pixels between the same crop of two screenshots.
changed_pixels() {
    convert "$1" -crop "$3" +repage "$WORK/a.png"
    convert "$2" -crop "$3" +repage "$WORK/b.png"
    compare -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1 | sed 's/[^0-9].*//' || true
}

# Starts the program in a fresh folder holding both videos; sets W (the main window) and MENU.
start_with_videos() {
    local run="$WORK/run"
    mkdir -p "$run"
    cp "$VIDEOS/Руб.wmv" "$VIDEOS/Куб.wmv" "$run/"
    start_program "$run"
    W=$(wait_window "Опыты по теории вероятности")
    MENU=$(menu_height "$W")
    [ "$MENU" -ge 10 ] && [ "$MENU" -le 40 ] || fail "unexpected menu bar height $MENU"
    sleep 0.5
}

# run_experiment TRIALS NAME: types TRIALS into the first field, clicks "Начать опыт", and
# checks in two screenshots a second apart (NAME-a, NAME-b) that the video plays in the
# uncovered middle of the panel and that the red and the green bar are drawn.
run_experiment() {
    click "$W" 242 75
    xdotool key ctrl+a
    xdotool type --delay 30 "$1"
    click "$W" 394 77
    sleep 0.4
    shot "$W" "$2-a"
    sleep 1
    shot "$W" "$2-b"
    local panel="100x140+70+$((MENU + 160))" chart="218x162+286+$((MENU + 160))" changed red green
    changed=$(changed_pixels "$SHOTS/$2-a.png" "$SHOTS/$2-b.png" "$panel")
    [ "$changed" -gt 200 ] || fail "the video panel did not change between two screenshots ($changed pixels)"
    red=$(count_colour "$SHOTS/$2-b.png" "$chart" '#FF0000')
    green=$(count_colour "$SHOTS/$2-b.png" "$chart" '#01FE00')
    [ "$red" -gt 100 ] || fail "no red bar ($red pixels)"
    [ "$green" -gt 100 ] || fail "no green bar ($green pixels)"
}
