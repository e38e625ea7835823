#!/usr/bin/env bash
# Installs what is missing, builds problab and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
problab_install_packages "${PROBLAB_BUILD_PACKAGES[@]}"
build=${PROBLAB_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPROBLAB_BUILD_TESTS=OFF -DPROBLAB_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target problab
# The program finds its videos in the folder it is started from.
cd "$build/app"
exec ./problab
