#!/usr/bin/env bash
# Installs what is missing, builds problab with its tests and runs every test.
#   bash scripts/test.sh              on this machine, building in build/
#   bash scripts/test.sh --debian 13  the same inside a Debian 13 root (scripts/debian-root.sh),
#                                     building in build-debian13/
#   bash scripts/test.sh --preset dev under AddressSanitizer and UBSan: the dev preset's build in
#                                     build-dev/ and every test
#   bash scripts/test.sh --debian 13 --preset tsan
#                                     under ThreadSanitizer: the engine's and the media player's
#                                     tests, against a Qt built with it (scripts/qt-tsan.sh), which
#                                     is built for Debian 13 only
# With both --debian and --preset, the build folder is build-debian13-<preset>/.
# It installs the Debian packages that the build and the tests need (scripts/deps.sh), saying
# what for and how much before it does, and makes the clean root of this release that the
# package's test installs the package into (scripts/debian-root.sh, once, some 350 MB).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: bash scripts/test.sh [--debian VERSION] [--preset dev|tsan]"
version="" preset=""
while [ $# -gt 0 ]; do
    case "$1" in
        --debian) version=${2:?$usage}; shift 2 ;;
        --preset) preset=${2:?$usage}; shift 2 ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
case "$preset" in
    "" | dev | tsan) ;;
    *) echo "test.sh: the presets it runs are dev and tsan" >&2; exit 2 ;;
esac
# shellcheck source=scripts/debian-root.sh
. "$root/scripts/debian-root.sh"
if [ -n "$version" ]; then
    debian_root_ensure "$version"
    cd "$root"
    # The other release's build has a folder of its own: its CMake cache and objects are that
    # release's, and this machine's build/ stays as it is.
    PROBLAB_BUILD_DIR=$root/build-debian$version${preset:+-$preset} \
        debian_root_run "$version" bash scripts/test.sh ${preset:+--preset "$preset"}
    exit
fi
# shellcheck source=scripts/deps.sh
. "$root/scripts/deps.sh"
if [ -n "$(problab_missing_packages "${PROBLAB_TEST_PACKAGES[@]}")" ]; then
    echo "problab: the tests need, besides what the build needs: an X server, a window manager and the tools that" \
        "click, type and take screenshots (Xvfb, openbox, xdotool, ImageMagick); the screen reader Orca with its" \
        "speech; cross-compilers for the engine's tests on arm64 (under qemu) and on 32-bit x86; lintian and" \
        "debootstrap for the package's tests; doctest, Google Benchmark and ffmpeg"
fi
problab_install_packages "${PROBLAB_BUILD_PACKAGES[@]}" "${PROBLAB_TEST_PACKAGES[@]}"
# The package's test installs the package into a clean root of this release.
debian_clean_root "$(. /etc/os-release && echo "${VERSION_ID:-}")" >/dev/null
if [ -n "$preset" ]; then
    build=${PROBLAB_BUILD_DIR:-$root/build-$preset}
    configure=(--preset "$preset" "${PROBLAB_BUILD_SLOT_ARGS[@]}")
    if [ "$preset" = tsan ]; then
        # shellcheck source=scripts/qt-tsan.sh
        . "$root/scripts/qt-tsan.sh"
        if [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" != "$qt_tsan_debian" ]; then
            echo "test.sh: the tsan preset's tests run against the Qt built with ThreadSanitizer, which is Debian $qt_tsan_debian's: bash scripts/test.sh --debian $qt_tsan_debian --preset tsan" >&2
            exit 2
        fi
        problab_install_packages "${PROBLAB_QT_TSAN_PACKAGES[@]}"
        tsan_qt=$(build_qt_tsan)
        configure+=(-DPROBLAB_TSAN_QT="$tsan_qt")
    fi
    cmake -S "$root" -B "$build" "${configure[@]}"
    cmake --build "$build" -j "$(problab_build_jobs)"
    # The preset's tests, in the build folder given, which may not be the preset's own.
    ctest --preset "$preset" --test-dir "$build" -j "$(nproc)"
    exit
fi
build=${PROBLAB_BUILD_DIR:-$root/build}
# The build folder is shared with run.sh and with whatever was configured by hand, so the
# options that decide what is tested are set here every time, not taken from the cache.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${PROBLAB_BUILD_SLOT_ARGS[@]}" \
    -DPROBLAB_BUILD_GUI=ON -DPROBLAB_BUILD_TESTS=ON -DPROBLAB_BUILD_BENCH=ON
cmake --build "$build" -j "$(problab_build_jobs)"
cd "$build"
# A run that found no test is a failure, never a green one.
ctest --output-on-failure --no-tests=error -j "$(nproc)"
