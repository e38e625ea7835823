#!/usr/bin/env bash
# Installs what is missing, builds problab and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/deps.sh
. "$root/scripts/deps.sh"
problab_install_packages "${PROBLAB_BUILD_PACKAGES[@]}"
build=${PROBLAB_BUILD_DIR:-$root/build}
problab_configure_program "$build"
cmake --build "$build" -j "$(problab_build_jobs)" --target problab

# Without a display Qt would abort with advice to reinstall, which is no help here.
have_display() {
    [ -n "${QT_QPA_PLATFORM:-}" ] && return 0
    [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
    [ -n "${DISPLAY:-}" ] || return 1
    # A local display whose server has gone leaves DISPLAY set but no socket behind it.
    if [[ "$DISPLAY" =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]]; then
        [ -S "/tmp/.X11-unix/X${BASH_REMATCH[2]}" ] || return 1
    fi
    return 0
}
if ! have_display; then
    cat >&2 <<MSG
problab собрана ($build/app/problab), но для запуска нужен графический сеанс:
переменная DISPLAY не задана или X-сервер не отвечает. Чтобы попробовать программу без
экрана, запустите её под виртуальным X-сервером:
    xvfb-run -a bash scripts/run.sh        # xvfb-run: apt-get install xvfb

problab is built ($build/app/problab), but it needs a graphical session to start:
DISPLAY is not set or its X server is not there. To try it without a screen, start it
under a virtual X server:
    xvfb-run -a bash scripts/run.sh        # xvfb-run: apt-get install xvfb
MSG
    exit 2
fi

# The program finds its videos in the folder it is started from.
cd "$build/app"
exec ./problab
