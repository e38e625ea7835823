#!/usr/bin/env bash
# Builds problab for 64-bit Windows on Debian: FFmpeg and a Windows Qt (built once into a
# cache), problab cross-compiled with MinGW-w64, a zip to copy onto a PC, an NSIS installer and
# an MSI, then runs the Windows tests under Wine. All of it runs in Debian 13: on this machine if
# it is Debian 13, else in the Debian 13 root of scripts/debian-root.sh, where it installs the
# Debian packages it needs.
#   bash scripts/windows.sh          build, package and test
#   bash scripts/windows.sh --qt     only build (or find) the Windows Qt
#   bash scripts/windows.sh --build  build and package, no tests
# Each job is a file of scripts/windows/ (FFmpeg's build shared with the browser build's in
# scripts/ffmpeg.sh): ffmpeg.sh, qt.sh, build.sh, package.sh, wine-tests.sh,
# with what they share in settings.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/deps.sh
. "$root/scripts/deps.sh"
# The parts, each named for shellcheck, which so reads the build as one script.
# shellcheck source=scripts/debian-sources.sh
. "$root/scripts/debian-sources.sh"
# shellcheck source=scripts/windows/settings.sh
. "$root/scripts/windows/settings.sh"
# shellcheck source=scripts/ffmpeg.sh
. "$root/scripts/ffmpeg.sh"
# shellcheck source=scripts/windows/ffmpeg.sh
. "$root/scripts/windows/ffmpeg.sh"
# shellcheck source=scripts/windows/qt.sh
. "$root/scripts/windows/qt.sh"
# shellcheck source=scripts/windows/build.sh
. "$root/scripts/windows/build.sh"
# shellcheck source=scripts/windows/package.sh
. "$root/scripts/windows/package.sh"
# shellcheck source=scripts/windows/wine-tests.sh
. "$root/scripts/windows/wine-tests.sh"

mode=all
case "${1:-}" in
    "") ;;
    --qt) mode=qt ;;
    --build) mode=build ;;
    *) echo "usage: bash scripts/windows.sh [--qt|--build]" >&2; exit 2 ;;
esac

if [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" != "$windows_debian" ]; then
    # The same command in the root, which sees the clone and the cache at their own paths.
    # shellcheck source=scripts/debian-root.sh
    . "$root/scripts/debian-root.sh"
    debian_root_ensure "$windows_debian"
    log "running in the Debian $windows_debian root"
    cd "$root"
    debian_root_run "$windows_debian" env PROBLAB_OWN_MOUNTS=1 bash "$root/scripts/windows.sh" "$@"
    exit
fi
# Mounts of its own, which go with it (as the root's run has): see hide_wine_bold_tahoma.
if [ -z "${PROBLAB_OWN_MOUNTS:-}" ] && [ "$(id -u)" -eq 0 ]; then
    PROBLAB_OWN_MOUNTS=1 exec unshare --mount --propagation private -- bash "$0" "$@"
fi
# shellcheck disable=SC2031 # the list of deps.sh sourced above; debian-root.sh's is a subshell's
problab_install_packages "${PROBLAB_WINDOWS_DEBIAN13_PACKAGES[@]}"
build_windows_qt
[ "$mode" = qt ] && exit 0

build=${PROBLAB_WINDOWS_BUILD_DIR:-$root/build-windows}
cross_build
make_packages
[ "$mode" = build ] && exit 0

run_wine_tests
