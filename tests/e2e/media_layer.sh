#!/usr/bin/env bash
# A media layer that is missing says so at once: the program started where Qt Multimedia cannot
# play a video shows only the start-up failure box, as it starts, naming what is
# missing and Debian's package that brings it; standard error has its English line before
# anyone presses OK, and OK ends the program with exit code 1. The box says what is missing only
# when the program found it out before opening the video, not after waiting out the open: its
# text is what tells "at once". How long it took is printed, for the record, and not judged
# here (a loaded machine may take longer; bench/ measures start-up). CASE is what is missing:
#   no-plugins       Qt's media backends: an empty folder in place of Qt's multimedia plugin
#                    folder, in a mount namespace of the program's own (needs root)
#   missing-backend  the backend the user named in QT_MEDIA_BACKEND, which Qt does not have
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR CASE QT_PLUGIN_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
CASE=${4:?}
PLUGINS=${5:?}
# The box's text is read as a screen reader reads it.
ACCESSIBLE=1
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"

settings=()
case $CASE in
    no-plugins)
        if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
            echo "SKIP: taking Qt's media plugins away needs root and a mount namespace (unshare -m), and this runs as $(id -un)"
            exit 77
        fi
        [ -d "$PLUGINS/multimedia" ] || fail "Qt has no multimedia plugin folder at $PLUGINS/multimedia"
        # The program as it starts in a mount namespace of its own, with an empty folder over
        # Qt's media backends; it is the program itself once the folder is mounted.
        real=$PROBLAB
        PROBLAB="$WORK/without-plugins"
        cat >"$PROBLAB" <<SCRIPT
#!/bin/sh
exec unshare -m --propagation private sh -c 'mount -t tmpfs none "\$1" && exec "\$2"' sh "$PLUGINS/multimedia" "$real"
SCRIPT
        chmod +x "$PROBLAB"
        expected=("Нет модулей Qt Multimedia" "в папке $PLUGINS/multimedia нет ни одного" "пакет libqt6multimedia6") ;;
    missing-backend)
        settings=(QT_MEDIA_BACKEND=missing)
        expected=("Не запускается Qt Multimedia" "QT_MEDIA_BACKEND=missing" "пакет libqt6multimedia6") ;;
    *) fail "unknown case $CASE" ;;
esac

start_wm
run="$WORK/run"
mkdir -p "$run"
cp "$VIDEOS/Руб.wmv" "$VIDEOS/Куб.wmv" "$run/"
started=$(date +%s%N)
start_program "$run" "${settings[@]}"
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
