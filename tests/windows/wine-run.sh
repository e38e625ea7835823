#!/usr/bin/env bash
# Runs a test executable of the Windows build under Wine (CTest's emulator for that build) and
# prints its results.
#  - Wine hides the Unix variables named QT_* from Windows programs (they are meant for the
#    host's Qt) and passes WINEQT_* on as QT_*: the test's Qt settings are handed on that way.
#  - Qt Test on Windows sends the results meant for a console to the debugger when it sees no
#    console window, as under Wine: the results go to a file, printed afterwards.
set -uo pipefail
exe=${1:?usage: wine-run.sh TEST_EXE [ARGS...]}
shift
# The offscreen platform takes its fonts from a folder, not from Windows: the Fonts folder of
# the prefix, which holds the Tahoma that scripts/windows.sh put there.
[ "${QT_QPA_PLATFORM:-}" = offscreen ] && export QT_QPA_FONTDIR=${QT_QPA_FONTDIR:-C:/windows/Fonts}
for var in $(compgen -e); do
    [[ $var == QT_* ]] && export "WINE$var=${!var}"
done
# Wine's server stays a few seconds after the last program of a session and then ends; a
# program that starts in that moment loses its connection ("recvmsg: Connection reset by
# peer"). A session that is ending is waited out, and the test starts a session of its own.
wineserver -w
# The tests without Qt (doctest) write to their standard output, which Wine passes on.
if ! x86_64-w64-mingw32-objdump -p "$exe" | grep 'DLL Name: Qt6Test.dll' >/dev/null; then
    exec wine "$exe" "$@"
fi
log=$(mktemp --suffix=.txt)
trap 'rm -f "$log"' EXIT
wine "$exe" "$@" -o "Z:${log//\//\\},txt"
code=$?
cat "$log"
exit "$code"
