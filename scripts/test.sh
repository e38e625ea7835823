#!/usr/bin/env bash
# Installs what is missing, builds problab with its tests and runs every test.
#   bash scripts/test.sh              on this machine, building in build/
#   bash scripts/test.sh --debian 13  the same inside a Debian 13 root (scripts/debian-root.sh),
#                                     building in build-debian13/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --debian ]; then
    version=${2:?usage: bash scripts/test.sh --debian VERSION}
    . "$root/scripts/debian-root.sh"
    debian_root_ensure "$version"
    cd "$root"
    # The other release's build has a folder of its own: its CMake cache and objects are that
    # release's, and this machine's build/ stays as it is.
    PROBLAB_BUILD_DIR=$root/build-debian$version debian_root_run "$version" bash scripts/test.sh
    exit
fi
. "$root/scripts/deps.sh"
problab_install_packages "${PROBLAB_BUILD_PACKAGES[@]}" "${PROBLAB_TEST_PACKAGES[@]}"
build=${PROBLAB_BUILD_DIR:-$root/build}
# The build folder is shared with run.sh and with whatever was configured by hand, so the
# options that decide what is tested are set here every time, not taken from the cache.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPROBLAB_BUILD_GUI=ON -DPROBLAB_BUILD_TESTS=ON -DPROBLAB_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"
cd "$build"
# A run that found no test is a failure, never a green one.
ctest --output-on-failure --no-tests=error -j "$(nproc)"
