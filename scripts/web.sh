#!/usr/bin/env bash
# Builds problab for the browser: FFmpeg and Qt for WebAssembly with Debian's emscripten (built
# once into a cache), then problab against them, and leaves a folder of static files that any
# web server can serve, and a zip of it. All of it runs in Debian 13: on this machine if it is
# Debian 13, else in the Debian 13 root of scripts/debian-root.sh, where it installs the Debian
# packages it needs.
#   bash scripts/web.sh            build the page into build-web/
#   bash scripts/web.sh --serve    build it, then serve it on http://127.0.0.1:8036/ for a look
#   bash scripts/web.sh --test     build it, then run its tests in headless Chromium
#   bash scripts/web.sh --bench    build it, then measure what a student waits for (bench/web_run.js)
#   bash scripts/web.sh --qt       only build (or find) the browser FFmpeg and Qt
# Each job is a file: scripts/ffmpeg.sh (shared with the Windows build), scripts/web/qt.sh,
# scripts/web/build.sh, with what they share in scripts/web/settings.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/deps.sh
. "$root/scripts/deps.sh"
# shellcheck source=scripts/debian-sources.sh
. "$root/scripts/debian-sources.sh"
# shellcheck source=scripts/web/settings.sh
. "$root/scripts/web/settings.sh"
# shellcheck source=scripts/ffmpeg.sh
. "$root/scripts/ffmpeg.sh"
# shellcheck source=scripts/web/qt.sh
. "$root/scripts/web/qt.sh"
# shellcheck source=scripts/web/build.sh
. "$root/scripts/web/build.sh"

mode=build
port=8036
case "${1:-}" in
    "") ;;
    --serve) mode=serve; [ -n "${2:-}" ] && port=$2 ;;
    --test) mode="test" ;;
    --bench) mode=bench ;;
    --qt) mode=qt ;;
    *) echo "usage: bash scripts/web.sh [--serve [PORT]|--test|--bench|--qt]" >&2; exit 2 ;;
esac

if [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" != "$web_debian" ]; then
    # The same command in the root, which sees the clone and the cache at their own paths.
    # shellcheck source=scripts/debian-root.sh
    . "$root/scripts/debian-root.sh"
    debian_root_ensure "$web_debian"
    log "running in the Debian $web_debian root"
    cd "$root"
    PROBLAB_ROOT_PASS="${PROBLAB_ROOT_PASS:-} PROBLAB_WEB_BUILD_DIR" debian_root_run "$web_debian" bash "$root/scripts/web.sh" "$@"
    exit
fi
# shellcheck disable=SC2031 # the list of deps.sh sourced above; debian-root.sh's is a subshell's
problab_install_packages "${PROBLAB_WEB_DEBIAN13_PACKAGES[@]}"
build_ffmpeg wasm
build_web_qt
[ "$mode" = qt ] && exit 0

build=${PROBLAB_WEB_BUILD_DIR:-$root/build-web}
web_build
case $mode in
    serve) exec node "$root/tests/web/serve.js" "$site" "$port" ;;
    test) ctest --test-dir "$build" --output-on-failure -j "$(problab_build_jobs)" ;;
    bench) node "$root/bench/web_run.js" "$site" ;;
esac
