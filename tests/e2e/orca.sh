#!/usr/bin/env bash
# A blind student's lab, as the screen reader speaks it: Debian's Orca reads the program in a
# Russian session, speaking through speech-dispatcher and espeak-ng, and the keyboard does
# everything: Tab through the main window, Enter on "Начать опыт", F10 and the menu, the die
# and coin dialogs, About, and a run that fails. After each step the test waits for what Orca
# must say, as espeak-ng was asked to speak it (the output module's log), and fails at once when
# a helper of the session dies.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib/lib.sh
. "$here/lib/lib.sh"
rm -f "$SHOTS"/*

# The session's own folders: the accessibility bus's socket, dconf and the settings that the
# bus's services write, Orca's preferences. HOME stays.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$WORK/config" "$WORK/orca" "$WORK/speech/log" "$WORK/speech/home"

# A Russian lab PC: the locale is made here unless the system has it.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
    mkdir -p "$WORK/locale"
    LANG=C.UTF-8 localedef -i ru_RU -f UTF-8 "$WORK/locale/ru_RU.UTF-8" >"$WORK/localedef.log" 2>&1 ||
        fail "could not make the ru_RU.UTF-8 locale: $(cat "$WORK/localedef.log")"
    export LOCPATH="$WORK/locale"
fi
export LANG=ru_RU.UTF-8
unset LC_ALL LANGUAGE

# Helpers that must live as long as the walk: name, process id, log.
HELPER_NAMES=()
HELPER_PIDS=()
HELPER_LOGS=()
helper() {
    HELPER_NAMES+=("$1")
    HELPER_PIDS+=("$2")
    HELPER_LOGS+=("$3")
}
helpers_alive() {
    local i
    for i in "${!HELPER_PIDS[@]}"; do
        kill -0 "${HELPER_PIDS[$i]}" 2>/dev/null ||
            fail "${HELPER_NAMES[$i]} died; its log ends: $(tail -c 1500 "${HELPER_LOGS[$i]}" 2>/dev/null)"
    done
    if [ -n "$PROGRAM_PID" ] && program_ended; then
        fail "the program ended with exit code $(cat "$WORK/exit"); it printed: $(tail -c 1500 "$WORK/program.log")"
    fi
}

spoken() { /usr/bin/python3 "$here/lib/spoken.py" "$WORK/speech/log/espeak-ng.log"; }

ORCA_PID='' ORCA_TOLD=''
gone() { ! alive "$1"; }
# Orca says goodbye and ends on a signal, but its handler runs only when an event from the
# desktop reaches it; on a failure it is told before the program ends, as the program's end is
# such an event.
stop_orca() {
    [ -n "$ORCA_PID" ] && [ -z "$ORCA_TOLD" ] && kill -TERM "$ORCA_PID" 2>/dev/null && ORCA_TOLD=1
    return 0
}
stop_session() {
    stop_orca
    if [ -n "$PROGRAM_PID" ] && ! program_ended; then
        pkill -P "$PROGRAM_PID" 2>/dev/null
        poll 20 program_ended || true
    fi
    # Orca 48 now and then stays after its goodbye (seen once in 30 runs under load, its speech
    # already shut); it is the walk that is tested, not Orca's end, so that is only noted.
    if [ -n "$ORCA_PID" ] && ! poll 10 gone "$ORCA_PID"; then
        echo "note: Orca had not ended 10 s after being told, so it is killed; it printed: $(tail -c 300 "$WORK/orca.out")" >&2
        kill -KILL "$ORCA_PID" 2>/dev/null
    fi
    # grep -a: a stray byte in the log would make grep call it a binary file and print no line.
    [ -f "$WORK/orca.log" ] && grep -a 'SPEECH OUTPUT' "$WORK/orca.log" >"$SHOTS/orca-speech-output.txt"
    [ -f "$WORK/speech/log/espeak-ng.log" ] && spoken >"$SHOTS/spoken.txt"
    # The walk is over and openbox is ended below with the other helpers: its end is no longer
    # a failure of the test that poll must report.
    WM_PID=
    local pid
    for pid in "${HELPER_PIDS[@]}"; do
        kill "$pid" 2>/dev/null && { poll 20 gone "$pid" || kill -KILL "$pid" 2>/dev/null; }
    done
    cleanup
}
trap stop_session EXIT

# The session bus, with its services' settings kept in the test's folder.
XDG_CONFIG_HOME="$WORK/config" dbus-daemon --session --nofork --print-address=3 \
    3>"$WORK/bus.address" >"$WORK/dbus.log" 2>&1 &
helper "the session bus (dbus-daemon)" $! "$WORK/dbus.log"
bus_ready() { helpers_alive && [ -s "$WORK/bus.address" ]; }
poll 30 bus_ready || fail "the session bus gave no address within 30 s: $(cat "$WORK/dbus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus.address")
export DBUS_SESSION_BUS_ADDRESS

# speech-dispatcher with espeak-ng, playing into libao's null device (there is no sound card),
# its output module noting every text it is asked to speak.
speech="$WORK/speech"
cp -r /etc/speech-dispatcher/modules "$speech/"
sed -i 's/^Debug 0/Debug 1/' "$speech/modules/espeak-ng.conf"
cat >"$speech/speechd.conf" <<'CONF'
AudioOutputMethod "libao"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "ru"
CONF
echo default_driver=null >"$speech/home/.libao"
HOME="$speech/home" speech-dispatcher --run-single --timeout 0 --config-dir "$speech" --log-dir "$speech/log" \
    --communication-method unix_socket --socket-path "$speech/socket" >"$speech/out.log" 2>&1 &
SPEECH_PID=$!
helper speech-dispatcher "$SPEECH_PID" "$speech/log/speech-dispatcher.log"
export SPEECHD_ADDRESS="unix_socket:$speech/socket"
speech_ready() { helpers_alive && [ -S "$speech/socket" ]; }
poll 30 speech_ready || fail "speech-dispatcher opened no socket within 30 s: $(tail -c 1500 "$speech/out.log")"

start_wm
helper openbox "$WM_PID" "$WORK/openbox.log"

# Orca refuses to start beside any other Orca of the same user, and on a build machine that is
# another test's Orca on a session bus of its own: only one on this bus counts.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/pgrep" <<SHIM
#!/bin/sh
for pid in \$(/usr/bin/pgrep "\$@"); do
    tr '\\0' '\\n' </proc/\$pid/environ 2>/dev/null | grep -qxF "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" && echo \$pid
done
exit 0
SHIM
chmod +x "$WORK/bin/pgrep"
PATH="$WORK/bin:$PATH" XDG_CONFIG_HOME="$WORK/config" \
    orca --user-prefs "$WORK/orca" --debug-file "$WORK/orca.log" >"$WORK/orca.out" 2>&1 &
ORCA_PID=$!
helper Orca "$ORCA_PID" "$WORK/orca.out"

# heard FROM PATTERN: the utterances after the first FROM, joined by spaces, match PATTERN.
heard() {
    helpers_alive
    SAID=$(spoken | tail -n +$(($1 + 1)) | paste -sd ' ' -)
    SEEN="Orca said: ${SAID:-nothing}"
    [[ "$SAID" =~ $2 ]]
}
# Orca's greeting means it reads the desktop and its speech reaches espeak-ng. Qt 6.4 looks for
# a screen reader only when the program starts, so the program comes after it.
poll 60 heard 0 "Чтение с экрана включено" || fail "Orca did not start speaking within 60 s: $SEEN; $(tail -c 1500 "$WORK/orca.out")"
# By now the session bus has started the accessibility bus (the program's and Orca's way to each
# other), and speech-dispatcher its espeak-ng module.
launcher=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.Bus 2>&1 | awk '/uint32/ {print $2}')
[ -n "$launcher" ] || fail "no accessibility bus on the session bus: $(tail -c 1500 "$WORK/dbus.log")"
helper "the accessibility bus (at-spi-bus-launcher)" "$launcher" "$WORK/dbus.log"
module=$(pgrep -P "$SPEECH_PID" -x sd_espeak-ng | head -n 1)
[ -n "$module" ] || fail "speech-dispatcher runs no espeak-ng module: $(tail -c 1500 "$speech/log/speech-dispatcher.log")"
helper "speech-dispatcher's espeak-ng module" "$module" "$speech/log/espeak-ng.log"

open_window() {
    mkdir -p "$WORK/run"
    cp "$VIDEOS/Руб.wmv" "$VIDEOS/Куб.wmv" "$WORK/run/"
    start_program "$WORK/run"
    W=$(wait_window "Опыты по теории вероятности")
    focus "$W"
}
# Closing the About window: Alt+F4 through the window manager, pressed again if it drops it.
close_about() {
    close_window "$(wait_window "О программе")" "О программе"
}

# Orca's own words, as the release's Orca says them. Debian 12's Orca 43 ends a phrase that has
# no full stop of its own with one ("рамка.", a banner's sentence), calls a push button
# "нажимаемая кнопка" and names a window ("... рамка.") whenever it takes the focus. Debian 13's
# Orca 48 adds no full stop and says "кнопка"; it names a window only if the window's activation
# reaches it before the focus does, which on a loaded machine it often does not (seen: a dialog
# opened and Orca said only "return 1 кнопка."; About closed and it said only "Начать опыт
# кнопка."), and then says "рамка" only the first time. With Orca 48 a window is therefore known
# by the control it reads: title NAME is the window's name as Orca 43 says it, and nothing for
# Orca 48. A phrase's end is followed by the next word or ends what was said.
if dpkg --compare-versions "$(dpkg-query -W -f='${Version}' orca)" ge 48; then
    end='( |$)' button='кнопка' orca48=1
    about_closed='Начать опыт кнопка\.'
else
    end='\.( |$)' button='нажимаемая кнопка' orca48=
    about_closed=''
fi
title() { [ -n "$orca48" ] || printf '%s рамка\\.( |$)' "$1"; }
main_back=$(title "Опыты по теории вероятности")

# The walk, a step a line: keys (xdotool key names, or !function), what Orca must say after
# them (a regular expression over what it said since, joined by spaces), and the step in
# words. The percentages heard after a run stand as @P1@ and @P2@ in later steps.
results='уведомление Вер\. вып\. в первом оп\. = ([0-9]+)%\. Вер\. вып\. во-втором оп\. = ([0-9]+)%\.'
steps=(
    "!open_window~${main_back}.*Количество попыток в первом опыте текст\. 7\.~the window opens on the first field, its label and value"
    "Tab~Количество попыток во-втором опыте текст\. 10000 выделен\.~the second field, its whole value"
    "Tab~Начать опыт $button\.~the button"
    "Return~$results~Enter on the button: both results, the focus staying on the button"
    "Tab~Результаты опыта текст\. Вер\. вып\. в первом оп\. = @P1@%~the result box reads from its first line"
    "Down~Вер\. вып\. во-втором оп\. = @P2@%~and its second"
    "Tab~Группа кнопок слева от видео, пустая\.~the left button group is a tab stop"
    "Tab~Группа кнопок справа от видео, пустая\.~the right button group is a tab stop"
    "Tab~Количество попыток в первом опыте текст\. 7 выделен\.~Tab comes back to the first field"
    "2~(^| )2( |$)~typing into the field is echoed"
    "5~(^| )5( |$)~and the next digit"
    "shift+Tab~Группа кнопок справа от видео, пустая\.~back out of the field"
    "Tab~Количество попыток в первом опыте текст\. 25 выделен\.~the field reads the whole new number"
    "F10~Выбор типа опыта\.~F10 opens the menu bar"
    "Down~Бросание монеты\.~the type menu's first item"
    "Down~Бросание кубика\.~and its second"
    "Return~$(title "Выберите сторону кубика")1 $button\.~the die dialog, on its first button"
    "Tab Tab Tab Tab~5 $button\.~the fifth face"
    "space~${main_back}.*уведомление Опыт с кубиком выбрасываем число 5${end}~the choice: back in the main window, the new banner as one sentence"
    "Tab Tab~Начать опыт $button\.~to the button again"
    "Return~$results~a die run: both results"
    "F10~Выбор типа опыта\.~the menu bar again"
    "Down~Бросание монеты\.~the coin"
    "Return~$(title "Выберите орел или решку")Орел $button\.~the coin dialog, on heads"
    "Tab~Решка $button\.~tails"
    "space~${main_back}.*уведомление Опыт с монетой выбрасываем решку${end}~the choice: the coin banner as one sentence"
    "F10 Right~О программе\.~the About command"
    "Return~$(title "О программе")Текст о программе только для чтения текст\. Программа предназначенна для выполнения лабораторных работ по~About opens on its text"
    "KP_Add~Программа предназначенна .*ТРАМБИЛО.*Программирование: команда problab~Orca's say-all reads the whole text"
    "!close_about~${main_back}${about_closed}~About closes, the main window again"
    "shift+Tab~Количество попыток во-втором опыте текст\. 10000 выделен\.~back to the second field"
    "0~(^| )0( |$)~a zero in place of its number"
    "Tab~Начать опыт $button\.~to the button"
    "Return~тревога problab\. Invalid floating point operation\.~a run that fails: the error box reads its title and message"
    "Return~${main_back}Начать опыт $button\.~OK closes the box, the main window again, on the button"
)
P1='' P2=''
n=0
for step in "${steps[@]}"; do
    n=$((n + 1))
    IFS='~' read -r keys pattern what <<<"$step"
    pattern=${pattern//@P1@/$P1}
    pattern=${pattern//@P2@/$P2}
    from=$(spoken | wc -l)
    case "$keys" in
    !*) "${keys#!}" ;;
    *) for key in $keys; do xdotool key "$key"; done ;;
    esac
    poll 30 heard "$from" "$pattern" ||
        fail "step $n ($what): after '$keys' Orca did not say /$pattern/ within 30 s; $SEEN"
    if [ "$pattern" = "$results" ]; then
        P1=${BASH_REMATCH[1]} P2=${BASH_REMATCH[2]}
    fi
    echo "step $n, $what: heard $(spoken | tail -n +$((from + 1)) | paste -sd '/' -)"
done

# Each announcement once: each banner after its choice, and the results after each run.
count() { spoken | paste -sd " " - | grep -o -- "$1" | wc -l; }
for banner in "Опыт с кубиком выбрасываем число 5" "Опыт с монетой выбрасываем решку"; do
    times=$(count "уведомление $banner")
    [ "$times" = 1 ] || fail "the banner \"$banner\" was spoken $times times: $(spoken | paste -sd '/' -)"
done
runs=$(count "уведомление Вер\. вып\.")
[ "$runs" = 2 ] || fail "two runs gave $runs result announcements: $(spoken | paste -sd '/' -)"
shot "$W" end
# As it ends, Orca writes back the keyboard map it read at its start (xkbcomp), changed or not,
# and openbox takes its key bindings anew at each change of the map: an Alt+F4 pressed meanwhile
# reaches the window as a plain key, and the program never hears of a close. Orca 48 does this
# the moment its signal handler runs, which the Alt of that Alt+F4 can set off. So the program is
# closed while Orca runs, and only then is Orca told, with a key nobody gets as the event that
# runs its handler; no key follows its end, which stop_session awaits.
close_main "the main window"
stop_orca
xdotool key shift
echo "${#steps[@]} steps heard, each announcement once"
