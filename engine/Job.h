// How a long count is cut into items for the pool's threads (Count.cpp plans it, Pool.cpp
// counts it).
#pragma once

#include <cstdint>
#include <type_traits>

#include "Count.h"

namespace engine {

// A long count as the pool counts it: the whole rows of the table of Count.h cut into blocks,
// the items, and the draws below the last whole row as one item more, counted first.
struct Job {
    const Kernel* kernel = nullptr;
    std::uint32_t seed = 0, low = 0, width = 0;
    std::uint64_t rows = 0;         // whole rows of the table
    std::uint32_t leftover = 0;     // the draws after them, fewer than a row
    std::uint32_t itemColumns = 0;  // an item's width; the last one across may be narrower
    std::uint32_t columnItems = 0;  // items across the table
    std::uint64_t itemRows = 0;     // an item's height; the last one down may be lower
    std::uint64_t stepRows = 0;     // an item is counted this many rows at a time
    std::uint32_t items = 0;
    int threads = 1;
};

static_assert(std::is_trivially_copyable_v<Job>, "a job is published as words");

// A job has at most this many items.
constexpr std::uint32_t kMaxItems = 8192;

// The job of `draws` draws after `seed` for the seeds in `hit`, for `threads` threads.
Job Plan(const Kernel& kernel, std::uint32_t seed, std::uint64_t draws, Interval hit, int threads);

}  // namespace engine
