#!/usr/bin/env bash
# The Windows build's benchmarks under Wine, in Debian 13 with its Wine 10 as scripts/windows.sh
# tests it (in its root when this machine is another Debian), on the packages' folder as the
# zip unpacks and the tests' Wine prefix:
#   startup RUN_STARTUP [ROUNDS]       warm start-up, from the exec of problab.exe to its main
#                                      window painted, beside a one-QLabel Qt program
#                                      (bench/one_label.cpp) built with the same Windows Qt
#   soak RUN_SOAK [RUNS] [GAP_MS]      many runs of problab.exe (bench/run_soak.cpp)
#   latency RUN_LATENCY [SAMPLES [long]]
#                                      a run as the user waits for it (bench/run_latency.cpp)
#   player_soak PLAYER_SOAK [OPTIONS]  the Windows build's player_soak.exe (bench/player_soak.cpp,
#                                      its options), in the packages' folder beside problab.exe
# RUN_STARTUP, RUN_SOAK and RUN_LATENCY are the Linux build's (cmake --build build --target
# run_startup run_soak run_latency), run inside the root too.
#
#   bash scripts/windows.sh            first, for build-windows/ and its Wine prefix
#   bash bench/wine.sh startup build/bench/run_startup
#   bash bench/wine.sh soak build/bench/run_soak 2000 50
#   bash bench/wine.sh latency build/bench/run_latency 10 long
#   bash bench/wine.sh player_soak build-windows/player_soak.exe --runs 500 --videos turns
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 startup RUN_STARTUP [ROUNDS] | soak RUN_SOAK [RUNS] [GAP_MS] | latency RUN_LATENCY [SAMPLES [long]] | player_soak PLAYER_SOAK [OPTIONS]" >&2; exit 2; }
job=$1
tool=$(realpath "$2")
shift 2
. "$root/scripts/windows/settings.sh"
if [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" != "$windows_debian" ]; then
    . "$root/scripts/debian-root.sh"
    cd "$root"
    PROBLAB_ROOT_BINDS="$(dirname "$tool")" debian_root_run "$windows_debian" \
        bash "$root/bench/wine.sh" "$job" "$tool" "$@"
    exit
fi
build=${PROBLAB_WINDOWS_BUILD_DIR:-$root/build-windows}
stage=$(find "$build/stage" -mindepth 1 -maxdepth 1 -type d -name 'problab-*' | head -n1)
[ -n "$stage" ] || { echo "wine.sh: no packages' folder in $build/stage: run scripts/windows.sh --build" >&2; exit 1; }
wine_environment "$build/wine"
[ -f "$WINEPREFIX/system.reg" ] || { echo "wine.sh: no Wine prefix in $WINEPREFIX: run scripts/windows.sh" >&2; exit 1; }
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$stage" "$work/folder"
# starter NAME: a script that starts NAME.exe of the folder under Wine, from the folder it is
# started in. It execs Wine's 64-bit loader, which keeps the process: the window's _NET_WM_PID
# is the one started (where 32-bit Wine is installed too, the plain "wine" is the 32-bit loader,
# which starts a 64-bit program as a process of its own).
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
starter() {
    printf '#!/bin/sh\nexec "%s" "%s/%s.exe"\n' "$wine64" "$work/folder" "$1" >"$work/$1"
    chmod +x "$work/$1"
    echo "$work/$1"
}
echo "$(lscpu | sed -n 's/^Model name:[[:space:]]*//p'), $(nproc) cores; $(wine --version)"
case $job in
    startup)
        x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -mwindows "$root/bench/one_label.cpp" -o "$work/folder/one_label.exe" \
            -I"$qt_prefix/include" -I"$qt_prefix/include/QtCore" -I"$qt_prefix/include/QtGui" \
            -I"$qt_prefix/include/QtWidgets" -L"$qt_prefix/lib" -lQt6Widgets -lQt6Gui -lQt6Core
        x86_64-w64-mingw32-strip "$work/folder/one_label.exe"
        bash "$root/bench/in_xvfb.sh" "$tool" "$(starter one_label)" "$(starter problab)" "$work/folder" "${1:-20}"
        ;;
    soak | latency)
        bash "$root/bench/in_xvfb.sh" "$tool" "$(starter problab)" "$work/folder" "$@"
        ;;
    player_soak)
        # With the program's DLLs and plugins, and what the program does not ship: Qt Test and
        # the offscreen platform player_soak runs on.
        cp "$tool" "$qt_prefix/bin/Qt6Test.dll" "$work/folder/"
        cp "$qt_prefix/plugins/platforms/qoffscreen.dll" "$work/folder/platforms/"
        # Wine passes QT_* on to Windows programs only as WINEQT_*; the offscreen platform
        # takes its fonts from the prefix's Fonts folder.
        (cd "$work/folder" && WINEQT_QPA_FONTDIR=C:/windows/Fonts bash "$root/tests/e2e/lib/xserver.sh" \
            wine "$work/folder/$(basename "$tool")" "$@")
        ;;
    *) echo "wine.sh: no job $job" >&2; exit 2 ;;
esac
