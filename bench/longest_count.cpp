// The counting of the longest run, both fields at 2147483647, timed with the standard clock
// alone, so that it builds wherever the engine does (Google Benchmark is the host's only): for
// 32-bit x86, where bench/i686.sh runs it beside this machine's own build. Prints the median
// of the rounds, in milliseconds, of the two counts as the program makes them (the processor's
// kernel, one thread a core, the default run's coin), then of one count of 2147483647 by each
// kernel this processor runs, on one thread.
//   longest_count [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/Count.h"
#include "engine/Engine.h"

namespace {

constexpr std::int32_t kLongest = 2147483647;

// Where the hits go, so that no count is left out.
volatile std::int32_t g_hits;

double MedianMs(int rounds, const std::function<std::int32_t()>& count) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        g_hits = count();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    engine::SetSeed(12345);
    std::printf("%d-bit, median of %d rounds\n", int(sizeof(void*) * 8), rounds);
    const double run = MedianMs(rounds, [] {
        g_hits = engine::CountDraws(2, 1, kLongest);
        return engine::CountDraws(2, 1, kLongest);
    });
    std::printf("  longest run, both counts, %-8s %3d threads %9.1f ms\n", engine::ChosenKernel().name,
                engine::CountThreads(), run);
    for (const engine::Kernel& kernel : engine::Kernels()) {
        if (!kernel.Supported()) continue;
        const double one = MedianMs(rounds, [&kernel] { return engine::CountDrawsWith(kernel, 2, 1, kLongest); });
        std::printf("  one count of %d, %-8s 1 thread %9.1f ms\n", kLongest, kernel.name, one);
    }
    return 0;
}
