// The parts of the fast count that tests and benchmarks reach directly: the counting kernels,
// one per instruction set, and the count split over worker threads.
#pragma once

#include <cstdint>
#include <span>

#include "Generator.h"

namespace engine {

// What a stretch of draws leaves: its hits and the seed after its last draw.
struct Tally {
    std::uint64_t hits = 0;
    std::uint32_t seed = 0;
};

// Counts `draws` draws after `seed` whose advanced seed lies in [low, low + width).
struct Kernel {
    const char* name;
    bool (*Supported)();  // whether this processor can run it
    Tally (*Count)(std::uint32_t seed, std::uint64_t draws, std::uint32_t low, std::uint32_t width);
};

// Every kernel built for this processor family, fastest first; the count uses the first one
// the processor supports, chosen once at start-up.
std::span<const Kernel> Kernels();
const Kernel& ChosenKernel();

// CountDraws with a given kernel on the calling thread, and split over `threads` workers of
// the count's thread pool (the calling thread waits meanwhile). Both leave the seed where the
// plain loop leaves it.
std::int32_t CountDrawsWith(const Kernel& kernel, std::int32_t n, std::int32_t k, std::int32_t trials);
std::int32_t CountDrawsThreaded(const Kernel& kernel, int threads, std::int32_t n, std::int32_t k,
                                std::int32_t trials);

// How many workers CountDraws splits a long count over; 0 or less means one per core.
void SetCountThreads(int threads);
int CountThreads();

// Below this many draws CountDraws stays on the calling thread: waking the sleeping workers
// costs more than they save. Measured on the 15-core Zen 3 (AVX2 kernel, all 15 threads, each
// count after a 2 ms pause as between clicks, median of 3 x 200, other builds running):
// 10^6 draws take 47 us alone and 62 us threaded, 2 * 10^6 draws 93 us alone and 82 us threaded.
constexpr std::int32_t kThreadedBreakEven = 1500000;

}  // namespace engine
