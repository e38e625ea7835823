// The parts of the fast count that tests and benchmarks reach directly: the counting kernels,
// one per instruction set, and the count split over worker threads.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "Generator.h"

namespace engine {

// What a stretch of draws leaves: its hits and the seed after its last draw.
struct Tally {
    std::uint64_t hits = 0;
    std::uint32_t seed = 0;
};

// A long count is read as a table of kColumns columns: row r, column j is draw r * kColumns + j.
// Down a column the seed is an arithmetic progression (Kernels.cpp says why), so a kernel
// walks the rows with additions alone, and any block of the table can be counted from the
// seed before its first draw.
constexpr int kColumnsLog = 15;
constexpr std::uint32_t kColumns = std::uint32_t(1) << kColumnsLog;
// Every kernel counts blocks whose width is a multiple of this.
constexpr std::uint32_t kColumnAlign = 64;

// Counts draws whose advanced seed lies in [low, low + width).
struct Kernel {
    const char* name;
    bool (*Supported)();  // whether this processor can run it
    // `draws` draws after `seed`.
    Tally (*Count)(std::uint32_t seed, std::uint64_t draws, std::uint32_t low, std::uint32_t width);
    // The block of the table `columns` wide (a multiple of kColumnAlign) and `rows` high whose
    // first draw comes after `seed`.
    std::uint64_t (*CountColumns)(std::uint32_t seed, std::uint32_t columns, std::uint64_t rows, std::uint32_t low,
                                  std::uint32_t width);
};

// Every kernel built for this processor family, fastest first; the count uses the first one
// the processor supports, chosen once at start-up.
std::span<const Kernel> Kernels();
const Kernel& ChosenKernel();
// A kernel by name; null when there is none of that name or this processor cannot run it.
// Besides those of Kernels() there is "plain", one draw after another with no vector unit.
const Kernel* FindKernel(std::string_view name);
// The count uses `kernel` from now on (tests and benchmarks; the program's choice is the
// processor's best, or the one named by PROBLAB_COUNT_KERNEL, see CountThreads).
void SetChosenKernel(const Kernel& kernel);

// CountDraws with a given kernel on the calling thread, and split over `threads` threads of
// the count's pool, the calling thread one of them. Both leave the seed where the plain loop
// leaves it.
std::int32_t CountDrawsWith(const Kernel& kernel, std::int32_t n, std::int32_t k, std::int32_t trials);
std::int32_t CountDrawsThreaded(const Kernel& kernel, int threads, std::int32_t n, std::int32_t k, std::int32_t trials);

// How many threads CountDraws splits a long count over; 0 or less means one per core. The
// program starts with one per core, or with what PROBLAB_COUNT_THREADS says: with it and
// PROBLAB_COUNT_KERNEL (a kernel's name) a benchmark or test makes this machine count like a
// small lab PC does.
void SetCountThreads(int threads);
int CountThreads();

// Below this many draws CountDraws stays on the calling thread: waking the sleeping workers
// costs more than they save. Measured on the 15-core Zen 2 (AVX2 kernel, all 15 threads, each
// count after a 2 ms pause as between clicks, median of 3 x 200).
constexpr std::int32_t kThreadedBreakEven = 1500000;

}  // namespace engine
