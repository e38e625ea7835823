#!/usr/bin/env bash
# Starts where no window can be seen. With no graphical session at all, the program says what
# it needs in its own words alone, whichever way Qt was to reach a screen. On a platform that
# shows no windows (Qt's offscreen and minimal ones: a build machine, a server), a start-up
# failure is reported on standard error and the program ends with exit code 1, with no box that
# would wait for an OK that nobody can give.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY SHOT_DIR}
SHOTS=${2:?}
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"

without_display "no display named"
without_display "the X11 platform asked for" QT_QPA_PLATFORM=xcb
without_display "a display with no X server" DISPLAY=:"$((RANDOM % 1000 + 5000))"

# The program alone in a folder, started from an empty one: no coin video anywhere.
mkdir -p "$WORK/alone" "$WORK/empty"
cp "$PROBLAB" "$WORK/alone/problab"
PROBLAB="$WORK/alone/problab"
for platform in offscreen minimal; do
    started=$(date +%s%N)
    start_program "$WORK/empty" QT_QPA_PLATFORM="$platform"
    # A box would keep it running for good: any deadline tells the two apart.
    code=$(wait_exit_within 60)
    took=$((($(date +%s%N) - started) / 1000000))
    [ "$code" = 1 ] || fail "$platform: exit code $code after the start-up failure: $(cat "$WORK/program.log")"
    for text in "Exception EMCIDeviceError in module problab at " "Не найден видеофайл «Руб.wmv»." \
        "in the working directory $WORK/empty, then in the data folder $WORK/alone"; do
        grep -qF "$text" "$WORK/program.log" || fail "$platform: standard error does not say \"$text\": $(cat "$WORK/program.log")"
    done
    echo "$platform: the start-up failure on standard error, exit code 1, after $took ms"
done
