# What the tests of the Windows packages (windows_installer.sh, windows_msi.sh) check alike;
# sourced after lib.sh. WINEPREFIX comes from the caller; Wine starts its own services along
# with the first program of a session, so windows may take longer.
: "${WINEPREFIX:?}"
export WINEDEBUG=${WINEDEBUG:--all}
# shellcheck disable=SC2034 # for the window waits of lib.sh, which the test has sourced before
{
    WINDOW_DEADLINE=90
    PROGRAM_CLASS=problab.exe
}
# Wine's reg.exe in the prefix's own view of the registry. In a 64-bit prefix with 32-bit Wine
# installed, "wine reg" starts the 32-bit reg.exe, which sees the 32-bit view (a 64-bit
# program's keys are not in it); /reg:64 asks for the whole registry, WOW6432Node with it.
wine_reg() {
    if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then "$WINE" reg "$@" /reg:64; else "$WINE" reg "$@"; fi
}

# Where both packages put the program.
folder="$WINEPREFIX/drive_c/Program Files/problab"

# check_installed FOLDER [FILE...]: the program's folder holds the program, its videos, its
# licence, Qt with its plugins, the video decoder's module and FFmpeg's libraries that it links,
# the licences of both and where their sources are, and the FILEs; nothing of Qt Multimedia.
check_installed() {
    local folder=$1 file lib
    shift
    for file in problab.exe Руб.wmv Куб.wmv LICENSE.txt Qt6Core.dll platforms/qwindows.dll \
        problab-decoder.dll licenses/Qt-LGPL-3.0.txt licenses/FFmpeg-LGPL-2.1.txt \
        licenses/sources.txt "$@"; do
        [ -f "$folder/$file" ] || fail "not installed: $file"
    done
    local multimedia
    multimedia=$(find "$folder" -iname '*multimedia*' -o -iname 'swresample*' | head -n 3)
    [ -z "$multimedia" ] || fail "installed, and used by nothing: $multimedia"
    ! grep -qi multimedia "$folder/licenses/sources.txt" || fail "licenses/sources.txt names Qt Multimedia: $(cat "$folder/licenses/sources.txt")"
    for lib in avformat avcodec avutil swscale; do
        compgen -G "$folder/$lib-*.dll" >/dev/null || fail "not installed: FFmpeg's $lib-*.dll"
    done
    grep -q "^  ffmpeg " "$folder/licenses/sources.txt" || fail "licenses/sources.txt names no FFmpeg source: $(cat "$folder/licenses/sources.txt")"
}

# start_from_shortcut SHORTCUT SHOT WHAT: the Start-menu shortcut (a Windows path), started
# from elsewhere, starts the program in its own folder (the main window opens, so the videos
# were found); the window (W, as close_main wants it) is kept as SHOT and closed. Wine's start
# returns as soon as it has opened a shortcut, /wait or not, with a code that is not the
# program's (Wine 10's is 3 however the program ends), so the starter then waits until the
# prefix's Wine session ends, which is when the program has ended: the test's other Wine
# programs have ended before it. That the program ran is seen in its window.
start_from_shortcut() {
    export PROBLAB_EXE=$1
    PROBLAB="$WORK/start-shortcut"
    printf '#!/bin/sh\n"%s" start /wait "%s"\nexec wineserver -w\n' "$WINE" "$PROBLAB_EXE" >"$PROBLAB"
    chmod +x "$PROBLAB"
    start_wm
    start_program "$WORK"
    W=$(wait_window "Опыты по теории вероятности")
    shot_settled "$W" "$2"
    close_main "$3"
}
