#!/usr/bin/env bash
# Installs what is missing, builds problab with its tests and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
problab_install_packages "${PROBLAB_BUILD_PACKAGES[@]}" "${PROBLAB_TEST_PACKAGES[@]}"
build=${PROBLAB_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
