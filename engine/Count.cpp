// The count of a whole experiment: on the calling thread with the processor's kernel, or, for
// long counts, planned as a job of items that the calling thread and the pool's worker
// threads count side by side (Pool.cpp). Either way the hits and the seed left behind are
// exactly those of one DrawOutcome after another.
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "Count.h"
#include "Engine.h"
#include "Job.h"
#include "Pool.h"

namespace engine {
namespace {

int AllCores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

// Items small enough that the last ones end close together and that one held up costs little
// to count again, large enough that claiming them costs nothing: some 64 for each thread, but
// no fewer than 2^17 draws (7 us at 20 G draws/s). A copy of an item that another thread
// finishes first stops within a step of 2^17 draws.
constexpr std::uint64_t kItemsPerThread = 64;
constexpr std::uint64_t kMinItemDraws = std::uint64_t(1) << 17;
constexpr std::uint64_t kStepDraws = std::uint64_t(1) << 17;

}  // namespace

Job Plan(const Kernel& kernel, std::uint32_t seed, std::uint64_t draws, Interval hit, int threads) {
    Job job;
    job.kernel = &kernel;
    job.seed = seed;
    job.low = hit.low;
    job.width = static_cast<std::uint32_t>(hit.width);
    job.threads = threads;
    job.rows = draws >> kColumnsLog;
    job.leftover = static_cast<std::uint32_t>(draws & (kColumns - 1));
    const std::uint32_t leftoverItems = job.leftover != 0 ? 1 : 0;
    if (job.rows == 0) {
        job.items = leftoverItems;
        return job;
    }
    const std::uint64_t whole = job.rows << kColumnsLog;
    std::uint64_t target = std::max(whole / (std::uint64_t(threads) * kItemsPerThread), kMinItemDraws);
    for (;;) {
        if (job.rows * kColumnAlign >= target) {  // narrow items, each some rows of its columns
            job.itemColumns = kColumnAlign;
            job.itemRows = std::max<std::uint64_t>(1, target / kColumnAlign);
        } else {  // items the table's height, as wide as they need to be
            job.itemRows = job.rows;
            const std::uint64_t columns = (target / job.rows + kColumnAlign - 1) / kColumnAlign * kColumnAlign;
            job.itemColumns = static_cast<std::uint32_t>(std::min<std::uint64_t>(columns, kColumns));
        }
        job.columnItems = (kColumns + job.itemColumns - 1) / job.itemColumns;
        const std::uint64_t rowItems = (job.rows + job.itemRows - 1) / job.itemRows;
        if (job.columnItems * rowItems + leftoverItems <= kMaxItems) {
            job.items = static_cast<std::uint32_t>(job.columnItems * rowItems + leftoverItems);
            break;
        }
        target *= 2;
    }
    job.stepRows = std::max<std::uint64_t>(1, kStepDraws / job.itemColumns);
    return job;
}

namespace {

int ThreadsAtStart() {
    if (const char* named = std::getenv("PROBLAB_COUNT_THREADS"); named != nullptr) {
        const int threads = std::atoi(named);
        if (threads > 0) return threads;
    }
    return AllCores();
}
int g_threads = ThreadsAtStart();

// The draws from the current seed, by `count`, for the seeds in `hit`. A draw that always or
// never hits needs no counting: only the seed moves.
template <typename CountFn>
std::int32_t CountInterval(std::int32_t n, std::int32_t k, std::int32_t trials, CountFn count) {
    if (trials <= 0) return 0;
    const auto draws = static_cast<std::uint64_t>(trials);
    const Interval hit = HitInterval(n, k);
    if (hit.width == 0 || hit.width == kSeedSpace) {
        SetSeed(Jump(draws).Apply(Seed()));
        return hit.width == 0 ? 0 : trials;
    }
    const Tally tally = count(Seed(), draws, hit);
    SetSeed(tally.seed);
    return static_cast<std::int32_t>(tally.hits);
}

}  // namespace

void SetCountThreads(int threads) { g_threads = threads > 0 ? threads : AllCores(); }
int CountThreads() { return g_threads; }

std::int32_t CountDrawsWith(const Kernel& kernel, std::int32_t n, std::int32_t k, std::int32_t trials) {
    return CountInterval(n, k, trials, [&](std::uint32_t seed, std::uint64_t draws, Interval hit) {
        return kernel.Count(seed, draws, hit.low, static_cast<std::uint32_t>(hit.width));
    });
}

std::int32_t CountDrawsThreaded(const Kernel& kernel, int threads, std::int32_t n, std::int32_t k,
                                std::int32_t trials) {
    return CountInterval(n, k, trials, [&](std::uint32_t seed, std::uint64_t draws, Interval hit) {
        return CountOnPool(kernel, seed, draws, hit, threads > 0 ? threads : 1);
    });
}

std::int32_t CountDraws(std::int32_t n, std::int32_t k, std::int32_t trials) {
    if (trials >= kThreadedBreakEven && g_threads > 1)
        return CountDrawsThreaded(ChosenKernel(), g_threads, n, k, trials);
    return CountDrawsWith(ChosenKernel(), n, k, trials);
}

}  // namespace engine
