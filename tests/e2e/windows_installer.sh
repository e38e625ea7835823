#!/usr/bin/env bash
# The Windows installer under Wine, silent as a school's admin would run it: the program's
# folder in Program Files, a Start-menu shortcut that starts the program in that folder (the
# main window opens, so the videos were found), and an uninstaller that removes all of it.
WINE=${1:?usage: $0 WINE SETUP_EXE SHOT_DIR}
SETUP=${2:?}
SHOTS=${3:?}
. "$(dirname "$0")/lib.sh"
: "${WINEPREFIX:?}"
export WINEDEBUG=${WINEDEBUG:--all}
WINDOW_DEADLINE=90
PROGRAM_CLASS=problab.exe

folder="$WINEPREFIX/drive_c/Program Files/problab"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Опыты по теории вероятности.lnk"

"$WINE" "$SETUP" /S || fail "the installer failed: exit code $?"
for file in problab.exe Руб.wmv Куб.wmv LICENSE.txt Qt6Core.dll platforms/qwindows.dll \
    multimedia/windowsmediaplugin.dll uninstall.exe; do
    [ -f "$folder/$file" ] || fail "not installed: $file"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut: $(ls "$(dirname "$shortcut")" 2>&1)"

# The shortcut, started from elsewhere, starts the program in its own folder. Wine's start
# returns as soon as it has opened a shortcut, /wait or not, so the starter then waits until the
# prefix's Wine session ends, which is when the program has ended: the test's other Wine
# programs have ended before it.
export PROBLAB_EXE='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Опыты по теории вероятности.lnk'
PROBLAB="$WORK/start-shortcut"
printf '#!/bin/sh\n"%s" start /wait "%s" || exit\nexec wineserver -w\n' "$WINE" "$PROBLAB_EXE" >"$PROBLAB"
chmod +x "$PROBLAB"
start_wm
start_program "$WORK"
W=$(wait_window "Опыты по теории вероятности")
shot_settled "$W" installed
close_main "the installed program"

"$WINE" "$folder/uninstall.exe" /S || fail "the uninstaller failed: exit code $?"
# The uninstaller runs on from a copy of itself in the temporary folder.
removed() { SEEN=$(ls -A "$folder" 2>/dev/null); [ ! -e "$folder" ] && [ ! -e "$shortcut" ]; }
poll 60 removed || fail "the uninstaller left: $SEEN"
