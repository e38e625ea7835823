#!/usr/bin/env bash
# A video decoder that cannot load says so at once: the program started where its decoder's
# module or FFmpeg's libraries are missing shows only the start-up failure box, as it starts,
# naming what is missing and how to get it; standard error has the same before anyone presses
# OK, and OK ends the program with exit code 1. How long it took is printed, for the record, and
# not judged here (a loaded machine may take longer; bench/ measures start-up). CASE is what is
# missing:
#   no-ffmpeg   FFmpeg's libavformat: an empty file in its place, in a mount namespace of the
#               program's own (needs root)
#   no-module   the decoder's module: the program alone in a folder, with no library folder
#               beside it
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR CASE DECODER_MODULE}
VIDEOS=${2:?}
SHOTS=${3:?}
CASE=${4:?}
MODULE=${5:?}
# The box's text is read as a screen reader reads it.
ACCESSIBLE=1
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"

case $CASE in
    no-ffmpeg)
        if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
            echo "SKIP: taking FFmpeg's library away needs root and a mount namespace (unshare -m), and this runs as $(id -un)"
            exit 77
        fi
        library=$(ldd "$MODULE" | awk '$1 ~ /^libavformat\.so/ { print $3 }')
        [ -f "$library" ] || fail "the decoder's module $MODULE links no libavformat: $(ldd "$MODULE")"
        soname=$(basename "$library")
        # The program as it starts in a mount namespace of its own, with an empty file over
        # libavformat; it is the program itself once the file is mounted.
        real=$PROBLAB
        PROBLAB="$WORK/without-ffmpeg"
        : >"$WORK/empty"
        cat >"$PROBLAB" <<SCRIPT
#!/bin/sh
exec unshare -m --propagation private sh -c 'mount --bind "\$1" "\$2" && exec "\$3"' sh "$WORK/empty" "$library" "$real"
SCRIPT
        chmod +x "$PROBLAB"
        expected=("Не загружается модуль видео" "$soname" "Библиотеки FFmpeg" "приносят пакеты libavformat") ;;
    no-module)
        mkdir -p "$WORK/alone"
        cp "$PROBLAB" "$WORK/alone/problab"
        PROBLAB="$WORK/alone/problab"
        expected=("Не найден модуль видео" "problab-decoder" "переустановите программу") ;;
    *) fail "unknown case $CASE" ;;
esac

start_wm
run="$WORK/run"
mkdir -p "$run"
cp "$VIDEOS/Руб.wmv" "$VIDEOS/Куб.wmv" "$run/"
started=$(date +%s%N)
start_program "$run"
B=$(wait_window "Application Error")
ms=$((($(date +%s%N) - started) / 1000000))
shot_settled "$B" "$CASE"
[ -z "$(xdotool search --onlyvisible --name '^Опыты по теории вероятности$' 2>/dev/null)" ] || fail "the main window appeared"
[ "$(visible_titles)" = "Application Error" ] || fail "windows other than the failure box: $(visible_titles)"
text=$(/usr/bin/python3 "$(dirname "$0")/lib/dialog_text.py" "Application Error") || fail "could not read the box: $text"
echo "$text" >"$SHOTS/$CASE.txt"
log="$WORK/program.log"
for part in "Exception EMCIDeviceError in module problab at " "${expected[@]}"; do
    [[ $text == *"$part"* ]] || fail "the box does not say \"$part\": $text"
    grep -qF "$part" "$log" || fail "standard error does not say \"$part\": $(cat "$log")"
done
focus "$B"
xdotool key Return
code=$(wait_exit)
[ "$code" = 1 ] || fail "exit code $code after the start-up failure: $(tail -c 500 "$log")"
echo "the box came $ms ms after the start"
