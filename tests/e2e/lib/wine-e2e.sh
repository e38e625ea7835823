#!/usr/bin/env bash
# wine-e2e.sh TEST.sh ARGS...: runs an e2e test of the Windows build in an X server of its own,
# with what such a test needs (WINE, PROBLAB_EXE as the test's program wants them, are the
# caller's). Wine names the windows' class after the .exe, and its first program of a session
# starts Wine's services too, so windows may take longer. Wine draws text without smoothing, and
# its GDI draws Wine's own Tahoma Bold at the banner's size with broken letters, so Qt draws the
# text itself there (WINEQT_ is Wine's way of handing a QT_ variable to a Windows program).
set -euo pipefail
export WINE=${WINE:-$(command -v wine)} PROGRAM_CLASS=problab.exe WINDOW_DEADLINE=90 SETTLE_COLOURS=3 \
    WINEQT_QPA_PLATFORM=windows:fontengine=freetype
# PROBLAB_WINE_DLLS_OFF: Wine DLLs switched off for the test (a Windows that lacks them).
if [ -n "${PROBLAB_WINE_DLLS_OFF:-}" ]; then
    export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}$PROBLAB_WINE_DLLS_OFF=d"
fi
# A Wine session that is ending is waited out, as in tests/windows/wine-run.sh.
wineserver -w
exec bash "$(dirname "$0")/xserver.sh" bash "$@"
