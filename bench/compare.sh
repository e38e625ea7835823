#!/usr/bin/env bash
# The engine's figures of two builds side by side, measured in one run: bench_engine of this
# tree, compiled against each build's engine library (so that both print the same
# benchmarks, the older build included), run alternately, each run with the machine's load
# beside it. With --latency also the longest run as the user sees it (run_latency of this
# tree, driving each build's program).
#
#   bash bench/compare.sh [--rounds N] [--latency] BEFORE_BUILD AFTER_BUILD
#
# Each build is a CMake build folder of problab, best Release with the program built
# (-DCMAKE_BUILD_TYPE=Release -DPROBLAB_BUILD_GUI=ON -DPROBLAB_BUILD_BENCH=ON); for the code
# of main, for example:
#   git worktree add --detach ../before main
#   cmake -S ../before -B ../before/build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
#       -DPROBLAB_BUILD_GUI=ON -DPROBLAB_BUILD_TESTS=OFF -DPROBLAB_BUILD_BENCH=ON
#   cmake --build ../before/build-release
# The longest run's cases held to one thread and the generic kernel need programs that read
# PROBLAB_COUNT_THREADS and PROBLAB_COUNT_KERNEL; one that does not counts them as the others.
# A figure is the median of its rounds (3 by default); the load is the one-minute load
# average as each run starts (min-max over the rounds). It is a measurement, not a test.
set -euo pipefail
rounds=3
latency=no
while [ $# -gt 0 ]; do
    case $1 in
        --rounds) rounds=$2; shift 2 ;;
        --latency) latency=yes; shift ;;
        *) break ;;
    esac
done
[ $# -eq 2 ] || { echo "usage: $0 [--rounds N] [--latency] BEFORE_BUILD AFTER_BUILD" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
builds=("$(cd "$1" && pwd)" "$(cd "$2" && pwd)")
names=(before after)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# This tree's benchmark, against each build's engine and that build's engine headers.
for i in 0 1; do
    build=${builds[$i]}
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
    [ -f "$build/engine/libproblab_engine.a" ] || { echo "no engine library in $build" >&2; exit 1; }
    # The floor below the engine: runtime/, or platform/'s sysutils in builds older than it.
    floor=$build/runtime/libproblab_runtime.a
    [ -f "$floor" ] || floor=$build/platform/libproblab_sysutils.a
    c++ -std=c++20 -O2 -DNDEBUG -I"$source" -I"$root" "$root/bench/bench_engine.cpp" \
        "$build/engine/libproblab_engine.a" "$floor" \
        -lbenchmark -lpthread -ldl -o "$work/bench_${names[$i]}"
done

# The coin at the counts that the figures name (the die is within a few per cent of it), the
# default run's counting and the percentage.
groups=(
    'Plain/coin/2147483647/'
    'Kernel/.*/coin/(10000|2147483647)/'
    'Threads/.*/coin/(1000000|100000000|2147483647)/'
    'Busy/.*/coin/(1000000|100000000|2147483647)/'
    '^DefaultRun$'
    '^Percent/'
)
load() { cut -d' ' -f1 /proc/loadavg; }
for round in $(seq "$rounds"); do
    for group in "${groups[@]}"; do
        for i in 0 1; do
            name=${names[$i]}
            "$work/bench_$name" --benchmark_filter="$group" --benchmark_min_time=0.3 \
                --benchmark_format=json --benchmark_out_format=json \
                --benchmark_out="$work/$name-$round-$(echo "$group" | md5sum | cut -c1-8).json" >/dev/null 2>&1
        done
    done
    echo "round $round of $rounds done, load $(load)" >&2
done

python3 - "$work" "$rounds" <<'PY'
import glob, json, os, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
times = {}   # (side, benchmark) -> [ms]
loads = {}   # (side, benchmark) -> [load before the run]
for path in glob.glob(os.path.join(work, "*.json")):
    side = os.path.basename(path).split("-")[0]
    with open(path) as f:
        data = json.load(f)
    load = data["context"].get("load_avg", [None])[0]
    for b in data["benchmarks"]:
        unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        name = b["name"].replace("/real_time", "")
        name = name.replace("/coin", "")
        times.setdefault((side, name), []).append(b["real_time"] * unit)
        if load is not None:
            loads.setdefault((side, name), []).append(load)
order = ["Plain", "Kernel", "Threads", "Busy", "DefaultRun", "Percent"]
names = sorted({n for _, n in times}, key=lambda n: (order.index(n.split("/")[0]), n))
def fmt(side, name):
    t = times.get((side, name))
    if not t:
        return f"{'-':>12} {'':>11}"
    l = loads.get((side, name), [])
    load = f"{min(l):.0f}-{max(l):.0f}" if l else "?"
    ms = statistics.median(t)
    shown = f"{ms:8.2f} ms" if ms >= 1 else f"{ms * 1e3:8.2f} us" if ms >= 1e-3 else f"{ms * 1e6:8.2f} ns"
    return f"{shown} load {load:>5}"
print(f"{'coin, median of ' + str(rounds) + ' rounds':42} {'before':>22} {'after':>22} {'after/before':>12}")
for name in names:
    b, a = times.get(("before", name)), times.get(("after", name))
    ratio = f"{statistics.median(a) / statistics.median(b):10.2f}x" if a and b else ""
    print(f"{name:42} {fmt('before', name)} {fmt('after', name)} {ratio:>12}")
cores = os.cpu_count()
for side in ("before", "after"):
    p, t = times.get((side, "Plain/2147483647")), times.get((side, f"Threads/{cores}/2147483647"))
    if p and t:
        print(f"{side}: all {cores} threads at 2147483647 {statistics.median(p) / statistics.median(t):.0f} times the plain loop")
    one = [v for (s, n), v in times.items() if s == side and n.startswith("Busy/one/") and n.endswith("/2147483647")]
    pool = times.get((side, f"Busy/Threads/{cores}/2147483647"))
    if one and pool:
        print(f"{side}: with one busy loop a core, the pool at 2147483647 takes {statistics.median(pool) / statistics.median(one[0]):.2f} of one thread's time")
PY

if [ "$latency" = yes ]; then
    tool=${builds[1]}/bench/run_latency
    [ -x "$tool" ] || { echo "no run_latency in ${builds[1]}" >&2; exit 1; }
    for round in $(seq "$rounds"); do
        for i in 0 1; do
            echo "== ${names[$i]} program, round $round, load $(load)"
            bash "$root/bench/run_latency.sh" "$tool" "${builds[$i]}/app/problab" "$root/app" 3 long | tail -n +2
        done
    done
fi
lscpu | sed -n 's/^Model name: *//p; s/^CPU(s): */cores: /p' | paste -sd' '
grep -o 'avx512[a-z]*' /proc/cpuinfo | sort -u | paste -sd' ' | sed 's/^$/no AVX-512/'
