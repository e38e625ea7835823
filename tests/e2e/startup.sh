#!/usr/bin/env bash
# Where the videos are looked up: the working directory, then the program's data folder. From
# an empty folder the program finds them in its data folder; a program with neither shows only
# the start-up failure box, says on standard error what failed and where it looked, and ends
# with exit code 1. A coin video that is no video gives the same box, with what the decoder
# made of it (the first open, which the start-up's helper answers on Linux).
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"

start_wm
empty="$WORK/empty"
mkdir -p "$empty"
[ -f "$(dirname "$PROBLAB")/Руб.wmv" ] || fail "the build put no videos beside $PROBLAB"
start_program "$empty"
W=$(wait_window "Опыты по теории вероятности")
MENU=$(menu_height "$W")
shot_settled "$W" from-empty-folder
close_main "the main window"

BUILT=$PROBLAB
# The same program alone in a folder: no video in the working directory nor beside it.
mkdir -p "$WORK/alone"
cp "$PROBLAB" "$WORK/alone/problab"
PROBLAB="$WORK/alone/problab"
start_program "$empty"
B=$(wait_window "Application Error")
shot_settled "$B" startup-failure
[ -z "$(xdotool search --onlyvisible --name '^Опыты по теории вероятности$' 2>/dev/null)" ] || fail "the main window appeared"
[ "$(visible_titles)" = "Application Error" ] || fail "windows other than the failure box: $(visible_titles)"
# Standard error has its say before anyone presses OK.
log="$WORK/program.log"
for text in "Exception EMCIDeviceError in module problab at " "Не найден видеофайл «Руб.wmv»." \
    "в рабочей папке $empty, затем в папке данных $WORK/alone" \
    "in the working directory $empty, then in the data folder $WORK/alone"; do
    grep -qF "$text" "$log" || fail "standard error does not say \"$text\": $(cat "$log")"
done
focus "$B"
xdotool key Return
code=$(wait_exit)
[ "$code" = 1 ] || fail "exit code $code after the start-up failure"

# A file of the coin video's name that holds no video, in the working directory, for the
# program as it was built, with its decoder.
mkdir -p "$WORK/novideo"
echo "this is no video at all" >"$WORK/novideo/Руб.wmv"
PROBLAB=$BUILT
start_program "$WORK/novideo"
B=$(wait_window "Application Error")
shot_settled "$B" not-a-video
[ -z "$(xdotool search --onlyvisible --name '^Опыты по теории вероятности$' 2>/dev/null)" ] || fail "the main window appeared"
grep -qF "Видеофайл «Руб.wmv» не удаётся открыть: неизвестный формат или нет декодера." "$WORK/program.log" ||
    fail "standard error does not say that the video cannot be opened: $(cat "$WORK/program.log")"
focus "$B"
xdotool key Return
code=$(wait_exit)
[ "$code" = 1 ] || fail "exit code $code after the start-up failure"
