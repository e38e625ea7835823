#!/usr/bin/env bash
# The installer and the MSI on a Windows older than the program needs, here Windows 7 (a Wine
# prefix set to it; WINEPREFIX comes from the caller): each says in Russian which Windows the
# program needs and ends without installing anything, with its box and silently alike.
# BOX_TEXT is tests/e2e/lib/box_text.cpp's program, which reads the box.
WINE=${1:?usage: $0 WINE SETUP_EXE MSI BOX_TEXT_EXE SHOT_DIR}
SETUP=${2:?}
MSI=${3:?}
BOX_TEXT=${4:?}
SHOTS=${5:?}
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"
: "${WINEPREFIX:?}"
export WINEDEBUG=${WINEDEBUG:--all}
WINDOW_DEADLINE=90

build=$("$WINE" reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' /v CurrentBuildNumber 2>/dev/null |
    awk '/CurrentBuildNumber/ { print $3 }' | tr -d '\r')
[ "$build" = 7601 ] || fail "the prefix is not Windows 7 (build $build)"
needs=("нужна 64-разрядная Windows 10 версии 1809 или новее либо Windows 11" "ничего не установлено")
msi=$(winepath -w "$MSI" 2>/dev/null | tr -d '\r')

installed() {
    SEEN=$(find "$WINEPREFIX/drive_c" \( -iname '*problab*' -o -iname 'Опыты по теории вероятности*' \) 2>/dev/null | head)
    SEEN+=$("$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
        tr -d '\r' | grep -i -e problab -e 'problab team' || true)
    [ -n "$SEEN" ]
}
nothing_installed() { ! installed || fail "$1 installed something: $SEEN"; }

box_of() {
    FOUND=$(xdotool search --onlyvisible --class "^$1\$" 2>/dev/null | head -n 1)
    SEEN="visible: $(visible_titles)"
    [ -n "$FOUND" ]
}
box_text() {
    SEEN=$("$WINE" "$BOX_TEXT" 2>/dev/null | tr -d '\r') || return 1
    [[ $SEEN == *"${needs[0]}"* ]]
}
# refuses WHAT CLASS PROGRAM...: PROGRAM shows the refusal in a box of the window class CLASS
# (Wine's class of a program is its .exe's name), which OK closes; its exit code goes to CODE.
refuses() {
    local what=$1 class=$2
    shift 2
    (
        code=0
        "$@" >"$WORK/$what.log" 2>&1 || code=$?
        echo "$code" >"$WORK/$what.exit"
    ) &
    poll 90 box_of "$class" || fail "no box from $what within 90 s; $SEEN; $(tail -c 300 "$WORK/$what.log")"
    shot_settled "$FOUND" "$what"
    poll 30 box_text || fail "$what's box does not say what Windows it needs: $SEEN"
    for part in "${needs[@]}"; do
        [[ $SEEN == *"$part"* ]] || fail "$what's box does not say '$part': $SEEN"
    done
    focus "$FOUND"
    xdotool key Return
    poll 30 test -s "$WORK/$what.exit" || fail "$what did not end after OK: $(tail -c 300 "$WORK/$what.log")"
    CODE=$(cat "$WORK/$what.exit")
}

wineserver -k 2>/dev/null || true
wineserver -w
start_wm
nothing_installed "an earlier run"

# NSIS ends a refused setup with exit code 2, silently as with its box.
refuses setup "$(basename "$SETUP")" "$WINE" "$SETUP"
[ "$CODE" = 2 ] || fail "the refused setup ended with exit code $CODE"
nothing_installed "the refused setup"
code=0
"$WINE" "$SETUP" /S || code=$?
[ "$code" = 2 ] || fail "the refused silent setup ended with exit code $code"
nothing_installed "the refused silent setup"

# Windows Installer ends a refused package with 1603 (a failed installation), which reaches
# this shell as its low byte, 67.
refuses msi msiexec.exe "$WINE" msiexec /i "$msi"
[ "$CODE" = 67 ] || fail "the refused MSI ended with exit code $CODE"
nothing_installed "the refused MSI"
code=0
"$WINE" msiexec /i "$msi" /qn || code=$?
[ "$code" = 67 ] || fail "the refused silent MSI ended with exit code $code"
nothing_installed "the refused silent MSI"
