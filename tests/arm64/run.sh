#!/usr/bin/env bash
# Builds the engine and its tests for arm64 with Debian's cross compiler and runs them under
# qemu-user: there long double has no 64-bit significand, so the percentage takes its exact
# integer path, and the count runs the compiler-vector kernel as NEON.
# Usage: run.sh <source dir> <build dir>
set -euo pipefail
root=$1
build=$2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DPROBLAB_BUILD_GUI=OFF -DPROBLAB_BUILD_BENCH=OFF -DPROBLAB_BUILD_TESTS=ON
cmake --build "$build" -j 4
file "$build/tests/tst_count" | grep -q 'ARM aarch64' || { echo "arm64: tst_count is not an arm64 program" >&2; exit 1; }
cd "$build"
ctest --output-on-failure --no-tests=error -j 4
