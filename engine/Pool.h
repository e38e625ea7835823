// The count's thread pool: worker threads that count a long count's items together with the
// calling thread (Pool.cpp).
#pragma once

#include <cstdint>

#include "Count.h"

namespace engine {

// The hits among `draws` draws after `seed` for the seeds in `hit`, and the seed after them,
// counted by `kernel` on the calling thread and threads - 1 of the pool's workers (fewer when
// the system gives no more threads).
Tally CountOnPool(const Kernel& kernel, std::uint32_t seed, std::uint64_t draws, Interval hit, int threads);

}  // namespace engine
