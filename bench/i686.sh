#!/usr/bin/env bash
# The counting of the longest run (both fields at 2147483647) on 32-bit x86 beside x86-64, on
# this machine in one run: bench/longest_count built Release for each, for 32-bit x86 with
# Debian's cross compiler (cmake/i686-linux-gnu.cmake), which this machine runs as it is; the
# two in turn in each round, each with the machine's load as it starts. It is a measurement, not
# a test.
#   bash bench/i686.sh [ROUNDS]      3 rounds by default, each the median of 5 counts
# The two builds, of the engine and the tool alone, go to build-bench-x86_64/ and
# build-bench-i686/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
# shellcheck source=scripts/deps.sh
. "$root/scripts/deps.sh"
problab_install_packages cmake ninja-build g++ g++-i686-linux-gnu libbenchmark-dev
arches=(x86_64 i686)
for arch in "${arches[@]}"; do
    toolchain=()
    [ "$arch" = i686 ] && toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-linux-gnu.cmake")
    cmake -S "$root" -B "$root/build-bench-$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" \
        "${PROBLAB_BUILD_SLOT_ARGS[@]}" -DPROBLAB_BUILD_GUI=OFF -DPROBLAB_BUILD_TESTS=OFF -DPROBLAB_BUILD_BENCH=ON \
        >/dev/null
    cmake --build "$root/build-bench-$arch" --target longest_count >/dev/null
done
for round in $(seq "$rounds"); do
    for arch in "${arches[@]}"; do
        echo "== $arch, round $round of $rounds, load $(cut -d' ' -f1 /proc/loadavg)"
        "$root/build-bench-$arch/bench/longest_count" 5
    done
done
lscpu | sed -n 's/^Model name: *//p; s/^CPU(s): */cores: /p' | paste -sd' '
