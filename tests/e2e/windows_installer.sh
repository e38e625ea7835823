#!/usr/bin/env bash
# The Windows installer under Wine, silent as a school's admin would run it: the program's
# folder in Program Files, a Start-menu shortcut that starts the program in that folder (the
# main window opens, so the videos were found), an entry in Programs and Features with the
# folder's size, and an uninstaller that removes all of it. Then once more through its pages,
# as a teacher would, with the welcome and finish pages kept as screenshots.
WINE=${1:?usage: $0 WINE SETUP_EXE SHOT_DIR}
SETUP=$(realpath "${2:?}")
SHOTS=${3:?}
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"
# shellcheck source=tests/e2e/lib/windows_packages.sh
. "$(dirname "$0")/lib/windows_packages.sh"

shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Опыты по теории вероятности.lnk"

"$WINE" "$SETUP" /S || fail "the installer failed: exit code $?"
check_installed "$folder" uninstall.exe
[ -f "$shortcut" ] || fail "no Start-menu shortcut: $(ls "$(dirname "$shortcut")" 2>&1)"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\problab'
size() {
    SEEN=$(wine_reg query "$uninstall_key" /v EstimatedSize 2>/dev/null | tr -d '\r')
    size=$(sed -n 's/.*EstimatedSize *REG_DWORD *0x\([0-9a-fA-F]*\).*/\1/p' <<<"$SEEN")
    [ -n "$size" ] && size=$((16#$size)) && [ "$size" -gt 0 ]
}
size || fail "no size in Programs and Features: $SEEN"
folder_kb=$(du -sk --apparent-size "$folder" | cut -f1)
# NSIS counts each file's size in KB, rounded down; du counts the folder's total.
{ [ "$size" -le "$folder_kb" ] && [ "$size" -ge $((folder_kb * 99 / 100)) ]; } ||
    fail "Programs and Features says $size KB, the folder holds $folder_kb KB"
echo "Programs and Features: $size KB (the folder: $folder_kb KB)"

start_from_shortcut 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Опыты по теории вероятности.lnk' \
    installed "the installed program"

"$WINE" "$folder/uninstall.exe" /S || fail "the uninstaller failed: exit code $?"
# The uninstaller runs on from a copy of itself in the temporary folder.
removed() {
    SEEN="$(ls -A "$folder" 2>/dev/null) $(wine_reg query "$uninstall_key" 2>/dev/null | tr -d '\r')"
    [ ! -e "$folder" ] && [ ! -e "$shortcut" ] && ! wine_reg query "$uninstall_key" >/dev/null 2>&1
}
poll 60 removed || fail "the uninstaller left: $SEEN"

# Through the pages: welcome, licence, folder, the files, finish; Enter presses each page's
# default button ("Далее", "Принимаю", "Установить", "Готово"). A page counts as shown once
# its screenshot has settled and differs from the page before.
page_changed() { settled "$1" "$2" && [ "$(pixel_difference "$SHOTS/$2.png" "$WORK/page-before.png")" != 0 ]; }
next_page() {
    cp "$SHOTS/$2.png" "$WORK/page-before.png"
    focus "$1"
    xdotool key Return
    rm -f "$WORK/settle-old.png"
    poll 30 page_changed "$1" "$3" || fail "the page after '$2' did not come within 30 s ($SEEN)"
}
PROBLAB="$WORK/start-setup"
printf '#!/bin/sh\nexec "%s" "%s"\n' "$WINE" "$SETUP" >"$PROBLAB"
chmod +x "$PROBLAB"
start_program "$WORK"
setup_window=$(wait_window "Установка Опыты по теории вероятности")
shot_settled "$setup_window" setup-welcome
next_page "$setup_window" setup-welcome setup-licence
next_page "$setup_window" setup-licence setup-folder
cp "$SHOTS/setup-folder.png" "$WORK/page-before.png"
focus "$setup_window"
xdotool key Return
# The finish page comes as the files are in and the entry is written.
poll 60 size || fail "the installation through the pages did not finish: $SEEN"
rm -f "$WORK/settle-old.png"
poll 30 page_changed "$setup_window" setup-finish || fail "no finish page within 30 s ($SEEN)"
focus "$setup_window"
xdotool key Return
code=$(wait_exit)
[ "$code" = 0 ] || fail "the installer ended with exit code $code"
{ [ -f "$folder/problab.exe" ] && [ -f "$shortcut" ]; } || fail "the installation through the pages installed nothing"
"$WINE" "$folder/uninstall.exe" /S || fail "the uninstaller failed: exit code $?"
poll 60 removed || fail "the uninstaller left: $SEEN"
