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

// Below this many draws CountDraws stays on the calling thread: handing out slices and waking
// workers costs more than it saves. Measured on a 15-core Zen 3 (AVX2 kernel, all 15 threads,
// median of repeated runs while other builds ran): 10^5 draws 4.9 us alone against 40 us
// threaded, 10^6 draws 46 us against 45 us, 2*10^6 draws 93 us against 51 us.
constexpr std::int32_t kThreadedBreakEven = 1000000;

}  // namespace engine
