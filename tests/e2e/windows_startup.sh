#!/usr/bin/env bash
# The Windows build under Wine, started where it cannot work: only the start-up failure box
# appears, titled "Application Error", naming the exception, the module and what is wrong; OK
# ends the program with exit code 1. WINEPREFIX (and WINEPATH, for a build tree) come from
# the caller. CASE is what is wrong:
#   no-videos            the program alone in a folder, without its videos
#   no-decoder           the program alone in a folder with its videos, without the video
#                        decoder's module
#   no-ffmpeg            the program and the decoder's module in a folder with the videos, and
#                        FFmpeg's DLLs nowhere to be found
WINE=${1:?usage: $0 WINE PROBLAB_EXE SHOT_DIR [CASE DECODER_MODULE]}
EXE=${2:?}
SHOTS=${3:?}
CASE=${4:-no-videos}
MODULE=${5:-}
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"
export WINEDEBUG=${WINEDEBUG:--all}
# Wine starts its own services along with the first program of a session.
WINDOW_DEADLINE=90

# The program alone in a folder: no video beside it. Its DLLs come through WINEPATH.
mkdir -p "$WORK/alone" "$WORK/start"
cp "$EXE" "$WORK/alone/problab.exe"
export WINE PROBLAB_EXE="$WORK/alone/problab.exe"
PROBLAB="$(dirname "$0")/lib/wine-problab.sh"
case $CASE in
    no-videos)
        expected=("Не найден видеофайл «Руб.wmv».") ;;
    no-decoder)
        cp "$(dirname "$0")/../../app/Руб.wmv" "$(dirname "$0")/../../app/Куб.wmv" "$WORK/start/"
        expected=("Не найден модуль видео problab-decoder.dll" "переустановите программу") ;;
    no-ffmpeg)
        cp "$(dirname "$0")/../../app/Руб.wmv" "$(dirname "$0")/../../app/Куб.wmv" "$WORK/start/"
        cp "${MODULE:?the no-ffmpeg case needs the path of problab-decoder.dll}" "$WORK/alone/"
        # Wine's search path without FFmpeg's folder: Qt and the C++ runtime stay.
        WINEPATH=$(tr ';' '\n' <<<"${WINEPATH:-}" | grep -vi ffmpeg | paste -sd ';' -)
        export WINEPATH
        expected=("Не загружается модуль видео" "problab-decoder.dll" "нет файлов avformat-" "переустановите программу") ;;
    *) fail "unknown case $CASE" ;;
esac

# A message box copies its title and text on Ctrl+C; Wine hands the copy to X's clipboard.
box_text() {
    SEEN=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') || return 1
    [[ $SEEN == *"Application Error"* ]]
}

# The box's text is read from the clipboard, which Wine's desktop process serves on the X
# display it started on: the Wine session starts anew, on this display.
wineserver -k 2>/dev/null || true
wineserver -w
start_wm
start_program "$WORK/start"
B=$(wait_window "Application Error")
shot_settled "$B" "$CASE"
[ -z "$(xdotool search --onlyvisible --name '^Опыты по теории вероятности$' 2>/dev/null)" ] || fail "the main window appeared"
focus "$B"
xdotool key --clearmodifiers ctrl+c
poll 30 box_text || fail "the box's text did not reach the clipboard after Ctrl+C; it holds: $SEEN"
for part in "Exception EMCIDeviceError in module problab.exe at " "${expected[@]}"; do
    [[ $SEEN == *"$part"* ]] || fail "the box does not say '$part': $SEEN"
done
[[ $SEEN =~ at\ [0-9A-F]{8}\. ]] || fail "no eight-digit offset in the box: $SEEN"
focus "$B"
xdotool key Return
code=$(wait_exit)
[ "$code" = 1 ] || fail "exit code $code after the start-up failure: $(tail -c 500 "$WORK/program.log")"
