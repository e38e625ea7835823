#!/usr/bin/env bash
# Builds the engine and its tests for 32-bit x86 with Debian's cross compiler and runs them on
# this machine, which runs 32-bit programs as they are: there the engine has no 128-bit integer,
# its percentage takes the x87 unit's long double, and its kernels have eight vector registers
# and no SSE2 they can take for granted. Warnings are errors, as scripts/check.sh holds the
# host's build to, since the code for 32-bit x86 alone is compiled only here.
# Usage: run.sh <source dir> <build dir>
set -euo pipefail
root=$1
build=$2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DPROBLAB_BUILD_GUI=OFF -DPROBLAB_BUILD_BENCH=OFF -DPROBLAB_BUILD_TESTS=ON \
    -DPROBLAB_WERROR=ON
cmake --build "$build" -j 4
file "$build/tests/tst_count" | grep -Eq 'ELF 32-bit .*Intel (80386|i386)' || {
    echo "i686: tst_count is not a 32-bit x86 program: $(file "$build/tests/tst_count")" >&2
    exit 1
}
cd "$build"
ctest --output-on-failure --no-tests=error -j 4
