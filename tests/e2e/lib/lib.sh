# Helpers for driving the real program in a real X server, as a person would: xdotool to
# click and type, ImageMagick's import to look. Sourced by the e2e scripts, which run under
# tests/e2e/lib/xserver.sh with DISPLAY set.
#
# What a script and this file share, as variables (a script names this file in its
# `# shellcheck source=tests/e2e/lib/lib.sh`, so that shellcheck sees both sides):
#   set by the script   PROBLAB, VIDEOS, SHOTS; ACCESSIBLE; W and MENU where it starts the
#                       program itself; S (the scale factor), SETTLE_COLOURS, WINDOW_DEADLINE
#                       and PROGRAM_CLASS where it needs other than the defaults
#   set here            WORK (a scratch folder, removed at exit), BUTTON_ROLE, the main
#                       window's places (START_BUTTON, MEMO, CHART...), W and MENU from
#                       start_with_videos, PROGRAM_PID, SEEN (what the last wait saw),
#                       FOUND, POPUP
set -euo pipefail

# A script that sets ACCESSIBLE before it sources this file reads the program's windows as a
# screen reader does (atspi, key_on): it runs again on a session bus of its own, which carries
# the accessibility bus, and the program exports its windows there.
if [ -n "${ACCESSIBLE:-}" ]; then
    [ -n "${PROBLAB_SESSION_BUS:-}" ] || exec env PROBLAB_SESSION_BUS=1 dbus-run-session -- bash "$0" "$@"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi
# The name AT-SPI gives a push button's role, in the words of the release's own at-spi2-core:
# "push button" up to Debian 12's 2.46, "button" in Debian 13's 2.56.
# shellcheck disable=SC2034 # BUTTON_ROLE is for the scripts that source this file
if dpkg --compare-versions "$(dpkg-query -W -f='${Version}' at-spi2-core 2>/dev/null)" ge 2.56; then
    BUTTON_ROLE=button
else
    BUTTON_ROLE="push button"
fi

# The script sets SHOTS (where screenshots go) and PROBLAB (the binary) before or after.
: "${SHOTS:?}"
mkdir -p "$SHOTS"
WORK=$(mktemp -d)
PROGRAM_PID=
WM_PID=

cleanup() {
    if [ -n "$PROGRAM_PID" ]; then pkill -P "$PROGRAM_PID" 2>/dev/null || true; fi
    if [ -n "$WM_PID" ]; then kill "$WM_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    import -window root "$SHOTS/failure-$(date +%s).png" 2>/dev/null || true
    exit 1
}

# poll SECONDS COMMAND...: runs COMMAND until it succeeds or SECONDS have passed. A cold,
# loaded machine can be slow at anything, so every wait is for a condition, with a deadline
# far beyond what a quiet machine needs; COMMAND keeps what it saw last in SEEN for the
# failure message. Whatever is awaited, a helper the test stands on (the X server, the window
# manager) that has ended fails it at once, with what the helper said.
SEEN=
poll() {
    local deadline=$(($(date +%s%N) + $1 * 1000000000))
    shift
    while :; do
        "$@" && return 0
        helpers_ended && fail "$ENDED${SEEN:+ (last seen: $SEEN)}"
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# alive PID: the process runs (one that has ended and is not yet reaped does not).
alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

ENDED=
helpers_ended() {
    if [ -n "${PROBLAB_XSERVER_PID:-}" ] && ! alive "$PROBLAB_XSERVER_PID"; then
        ENDED="the X server has ended: $(tail -c 1000 "${PROBLAB_XSERVER_LOG:-/dev/null}" 2>/dev/null)"
    elif [ -n "$WM_PID" ] && ! alive "$WM_PID"; then
        ENDED="openbox has ended: $(tail -c 1000 "$WORK/openbox.log")"
    else
        return 1
    fi
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_wm() {
    # The first synthetic key on a new X server changes the keyboard's map ("Keyboard map
    # changed. Reloading keyboard bindings.", says openbox --debug), and openbox takes its key
    # bindings anew: a key that comes meanwhile, such as a test's first Alt+F4, goes to the
    # window instead. So that change comes here, before openbox starts, with a key nobody gets.
    xdotool key shift
    openbox >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    poll 20 wm_running || fail "openbox did not start within 20 s: $(cat "$WORK/openbox.log")"
}

# start_program DIR: runs the program with DIR as its working directory.
# start_program DIR [NAME=VALUE...]: runs the program with DIR as its working directory and
# the given variables in its environment. With PROBLAB_PRELOAD (the e2e tests' library) the
# program notes the window manager's messages it reads in "$PROBLAB_HOLD.messages"; see
# press_close.
start_program() {
    local dir=$1 preload=()
    shift
    rm -f "$WORK/exit"
    export PROBLAB_HOLD=${PROBLAB_HOLD:-$WORK/no-hold}
    [ -n "${PROBLAB_PRELOAD:-}" ] && preload=("LD_PRELOAD=$PROBLAB_PRELOAD")
    (
        cd "$dir"
        code=0
        env "${preload[@]}" "$@" "$PROBLAB" || code=$?
        echo "$code" >"$WORK/exit"
    ) >"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
}

visible_titles() {
    xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r id; do
        xdotool getwindowname "$id" 2>/dev/null || true
    done | grep -v '^$' | sort -u | paste -sd '|' -
}

find_window() {
    FOUND=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$FOUND" ] && return 0
    SEEN=$(visible_titles)
    return 1
}

# A window awaited from a program that has ended will never come: that fails at once.
window_of_running_program() {
    find_window "$1" && return 0
    program_ended &&
        fail "the program ended with exit code $(cat "$WORK/exit") before a window titled '$1' appeared; visible: $SEEN; program: $(tail -c 500 "$WORK/program.log")"
    return 1
}

# wait_window TITLE: prints the id of the visible window with exactly that title.
# A program that starts slowly (the Windows build under Wine) sets WINDOW_DEADLINE longer.
wait_window() {
    local seconds=${WINDOW_DEADLINE:-20}
    poll "$seconds" window_of_running_program "$1" ||
        fail "no window titled '$1' within $seconds s; visible: $SEEN; program: $(tail -c 500 "$WORK/program.log")"
    echo "$FOUND"
}

window_gone() { ! find_window "$1"; }

# wait_gone TITLE: fails unless the window with that title is hidden.
wait_gone() {
    poll 10 window_gone "$1" || fail "the window '$1' stayed open for 10 s"
}

program_ended() { [ -s "$WORK/exit" ]; }

# Returns once the program has ended and prints its exit code; wait_exit_within SECONDS gives
# it that long rather than 20 s.
wait_exit_within() {
    poll "$1" program_ended || fail "the program did not end within $1 s; visible: $(visible_titles)"
    cat "$WORK/exit"
}
wait_exit() { wait_exit_within 20; }

has_focus() { SEEN="focus on $(xdotool getwindowfocus 2>/dev/null)"; [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# focus WINDOW: activates the window and waits until it has the keyboard. Type with a plain
# "xdotool key" after it: a key command chained to a window sends synthetic events to that
# window unless it has the focus at that instant, and the window manager never sees those, so
# an Alt+F4 sent a moment too early is lost.
focus() {
    xdotool windowactivate --sync "$1"
    poll 20 has_focus "$1" || fail "window $1 did not get the keyboard focus: $SEEN"
}

atspi() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi.py" "$@"; }

focus_on() {
    SEEN=$(atspi focused 2>&1 | paste -sd ' ' -)
    [ "$SEEN" = "$1"$'\t'"$2" ]
}

# key_on ROLE NAME KEY: presses KEY once the program's active window has the keyboard focus on
# the control of that role and name (as AT-SPI tells it; the script has set ACCESSIBLE). A key
# pressed before then, while the window is still taking the focus, goes elsewhere or nowhere.
key_on() {
    poll 20 focus_on "$1" "$2" || fail "the keyboard focus did not come to the $1 \"$2\" within 20 s; it is on: ${SEEN:-nothing}"
    xdotool key --clearmodifiers "$3"
}

# How many close requests (WM_DELETE_WINDOW) the program has read so far.
close_requests() {
    local delete
    delete=$(xlsatoms -name WM_DELETE_WINDOW 2>/dev/null | awk '{print $1}')
    grep -cx "${delete:-none}" "${PROBLAB_HOLD:-$WORK/no-hold}.messages" 2>/dev/null || true
}

# press_close WINDOW WHAT CONDITION...: Alt+F4 on WINDOW, once it has the keyboard; CONDITION
# must then hold. The program's own note of the close requests it read tells a close it got and
# ignored from keys that never became one.
press_close() {
    local window=$1 what=$2 before
    shift 2
    before=$(close_requests)
    focus "$window"
    xdotool key --clearmodifiers alt+F4
    poll 20 "$@" && return 0
    [ "$(close_requests)" -gt "$before" ] &&
        fail "the program got the close request for $what and did not act on it; visible: $(visible_titles); program: $(tail -c 500 "$WORK/program.log")"
    fail "Alt+F4 on $what changed nothing within 20 s and the program noted no close request; active: $(xdotool getactivewindow 2>/dev/null), focus: $(xdotool getwindowfocus 2>/dev/null), window $window; openbox: $(tail -c 300 "$WORK/openbox.log")"
}

# close_main WHAT: closes the main window W with Alt+F4; the program must end with exit code 0.
close_main() {
    press_close "$W" "$1" program_ended
    local code
    code=$(cat "$WORK/exit")
    [ "$code" = 0 ] || fail "exit code $code after closing $1; program: $(tail -c 1500 "$WORK/program.log")"
}

# close_window ID TITLE: Alt+F4 on a secondary window, which must be hidden by it.
close_window() {
    press_close "$1" "the window '$2'" window_gone "$2"
}

# A drop-down menu is an override-redirect window of the program's own class (under Wine,
# the class is the .exe's file name).
# The open one is POPUP.
POPUP=
popup_open() {
    local id
    for id in $(xdotool search --onlyvisible --class "^${PROGRAM_CLASS:-problab}\$" 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && POPUP=$id && return 0
    done
    return 1
}
wait_popup() { poll 10 popup_open || fail "no drop-down menu opened within 10 s"; }

# menu_key KEY NAME: presses KEY (Up, Down) in the open drop-down menu once the menu has painted
# and waits until another entry is highlighted, so that the next key starts from the entry it
# expects. The menu as it was before the key is kept as NAME.
menu_moved() {
    import -window "$POPUP" "$WORK/menu-now.png" 2>/dev/null || return 1
    SEEN="$(pixel_difference "$SHOTS/$1.png" "$WORK/menu-now.png") pixels changed"
    [ "${SEEN%% *}" -gt 0 ]
}
menu_key() {
    shot_settled "$POPUP" "$2"
    xdotool key "$1"
    poll 10 menu_moved "$2" || fail "$1 in the open menu highlighted no other entry ($SEEN)"
}

# settled WINDOW NAME: a screenshot in which the window has painted itself (more than a few
# colours) and which is the same as the one before it.
settled() {
    import -window "$1" "$WORK/settle-new.png" 2>/dev/null || return 1
    local colours
    colours=$(identify -format %k "$WORK/settle-new.png" 2>/dev/null || echo 0)
    SEEN="$colours colours"
    if [ "$colours" -gt "${SETTLE_COLOURS:-8}" ] && [ -f "$WORK/settle-old.png" ] &&
        [ "$(pixel_difference "$WORK/settle-old.png" "$WORK/settle-new.png")" = 0 ]; then
        cp "$WORK/settle-new.png" "$SHOTS/$2.png"
        return 0
    fi
    SEEN="$SEEN, still changing"
    mv "$WORK/settle-new.png" "$WORK/settle-old.png"
    return 1
}

# shot_settled WINDOW NAME: waits until the window has painted and stopped changing, and keeps
# that screenshot as NAME. Not for a window with a playing video in it.
shot_settled() {
    rm -f "$WORK/settle-old.png"
    poll 20 settled "$1" "$2" || fail "the window for '$2' did not settle within 20 s ($SEEN)"
}

# The main window's places, as its description lays them out: X Y, or X Y WIDTH HEIGHT, in
# logical pixels of its client area (below the menu bar). Every test reads them from here.
# shellcheck disable=SC2034 # the places are set for the scripts that source this file
{
    CLIENT_HEIGHT=335
    START_BUTTON="394 77"       # a point on «Начать опыт»
    FIRST_FIELD="242 75"        # a point in the first trial count, Edit2
    SECOND_FIELD="242 103"      # and in the second, Edit3
    SECOND_FIELD_BOX="220 93 45 21"
    MEMO="286 96 218 58"
    CHART="286 160 218 162"
    VIDEO_MIDDLE="70 160 100 140"  # the part of the video panel that no bar covers
    # The video panel follows the window: it keeps these distances to the client area's edges.
    PANEL_LEFT=24 PANEL_TOP=145 PANEL_RIGHT=270 PANEL_BOTTOM=22
    # The two empty button groups, stacked above the panel; they keep their place and size.
    BUTTON_GROUP1="16 128 49 194"
    BUTTON_GROUP2="176 128 89 193"
    BTN_FACE="#F0F0F0"              # clBtnFace, the window's colour, which the panel fills with
    BANNER="160 14 216 54"
}

# at LOGICAL: the pixel coordinate at the scale factor S (1 unless a test sets it).
at() { awk -v v="$1" -v s="${S:-1}" 'BEGIN { printf "%d", v * s }'; }
# crop X Y W H: an ImageMagick geometry of that box of the main window's client area, in a
# screenshot of the whole window (MENU rows of menu bar above it).
crop() { echo "$(at "$3")x$(at "$4")+$(at "$1")+$((MENU + $(at "$2")))"; }
# frameless X Y W H: the box without its one-pixel frame.
frameless() { echo "$(($1 + 1)) $(($2 + 1)) $(($3 - 2)) $(($4 - 2))"; }

# Height of the menu bar above the client area: the window is the client area plus it.
menu_height() {
    local h
    h=$(xwininfo -id "$1" | awk '/Height:/ {print $2}')
    echo $((h - $(at "$CLIENT_HEIGHT")))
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

# pixel_difference A B: how many pixels differ between two pictures of the same size.
pixel_difference() {
    compare -metric AE "$1" "$2" null: 2>&1 | sed 's/[^0-9].*//' || true
}

# Different pixels between the same crop of two screenshots.
changed_pixels() {
    convert "$1" -crop "$3" +repage "$WORK/a.png"
    convert "$2" -crop "$3" +repage "$WORK/b.png"
    pixel_difference "$WORK/a.png" "$WORK/b.png"
}

# without_display CASE [NAME=VALUE...]: starts $PROBLAB where there is no graphical session at
# all (no X server, no Wayland compositor), with the given variables; it must end with exit
# code 1 and say in both languages, and in its own words only, what it needs: every line of
# standard error is the program's, none is Qt's.
without_display() {
    local case=$1 code=0
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "$@" "$PROBLAB" \
        >"$WORK/nodisplay.out" 2>"$WORK/nodisplay.err" || code=$?
    local err
    err=$(cat "$WORK/nodisplay.err")
    [ "$code" = 1 ] || fail "$case: without a display the program ended with $code: $err"
    local text
    for text in "программе нужен графический сеанс" "the program needs a graphical session"; do
        grep -qF "$text" <<<"$err" || fail "$case: without a display it did not say \"$text\": $err"
    done
    ! grep -qv '^problab: ' <<<"$err" || fail "$case: without a display, standard error holds more than the program's message: $err"
    echo "$case: only the program's message, exit code 1"
}

# Starts the program in a fresh folder holding both videos; sets W (the main window) and MENU.
start_with_videos() {
    local run="$WORK/run"
    mkdir -p "$run"
    cp "$VIDEOS/Руб.wmv" "$VIDEOS/Куб.wmv" "$run/"
    start_program "$run"
    W=$(wait_window "Опыты по теории вероятности")
    MENU=$(menu_height "$W")
    { [ "$MENU" -ge 10 ] && [ "$MENU" -le 40 ]; } || fail "unexpected menu bar height $MENU"
    shot_settled "$W" start
}

# ran WINDOW NAME: the newest screenshot shows the red and the green bar, and the video panel
# differs from the screenshot before it.
ran() {
    import -window "$1" "$WORK/frame-new.png" 2>/dev/null || return 1
    local panel chart changed=0 red green
    # shellcheck disable=SC2086 # VIDEO_MIDDLE is "X Y W H", the four numbers crop takes
    panel=$(crop $VIDEO_MIDDLE)
    # shellcheck disable=SC2086 # and so is CHART
    chart=$(crop $CHART)
    red=$(count_colour "$WORK/frame-new.png" "$chart" '#FF0000')
    green=$(count_colour "$WORK/frame-new.png" "$chart" '#01FE00')
    [ -f "$WORK/frame-old.png" ] && changed=$(changed_pixels "$WORK/frame-old.png" "$WORK/frame-new.png" "$panel")
    SEEN="video panel changed by $changed pixels between the last two screenshots, red bar $red pixels, green bar $green pixels"
    if [ "$changed" -gt 200 ] && [ "$red" -gt 100 ] && [ "$green" -gt 100 ]; then
        cp "$WORK/frame-old.png" "$SHOTS/$2-a.png"
        cp "$WORK/frame-new.png" "$SHOTS/$2-b.png"
        return 0
    fi
    mv "$WORK/frame-new.png" "$WORK/frame-old.png"
    return 1
}

# run_experiment TRIALS NAME: types TRIALS into the first field, clicks "Начать опыт", and
# waits until the red and the green bar are drawn and the video plays in the uncovered middle
# of the panel: two screenshots in a row (kept as NAME-a, NAME-b) differ there.
# set_field FIELD TEXT: types TEXT into the field at the point FIELD, instead of what it held.
set_field() {
    focus "$W"
    # shellcheck disable=SC2086 # FIELD is "X Y", the two coordinates click takes
    click "$W" $1
    xdotool key ctrl+a
    xdotool type --delay 30 -- "$2"
}

run_experiment() {
    set_field "$FIRST_FIELD" "$1"
    # shellcheck disable=SC2086 # START_BUTTON is "X Y", the two coordinates click takes
    click "$W" $START_BUTTON
    rm -f "$WORK/frame-old.png"
    poll 15 ran "$W" "$2" || fail "no run with a playing video within 15 s: $SEEN"
}
