// The count of a whole experiment: on the calling thread with the processor's kernel, or, for
// long counts, cut into items that the calling thread and the pool's workers count side by
// side. Either way the hits and the seed left behind are exactly those of one DrawOutcome
// after another.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Count.h"
#include "Engine.h"
#include "Wait.h"

namespace engine {
namespace {

int AllCores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

// A long count as the pool counts it: the whole rows of the table of Count.h cut into blocks,
// the items, and the draws below the last whole row as one item more, counted first.
struct Job {
    const Kernel* kernel = nullptr;
    std::uint32_t seed = 0, low = 0, width = 0;
    std::uint64_t rows = 0;           // whole rows of the table
    std::uint32_t leftover = 0;       // the draws after them, fewer than a row
    std::uint32_t itemColumns = 0;    // an item's width; the last one across may be narrower
    std::uint32_t columnItems = 0;    // items across the table
    std::uint64_t itemRows = 0;       // an item's height; the last one down may be lower
    std::uint64_t stepRows = 0;       // an item is counted this many rows at a time
    std::uint32_t items = 0;
    int threads = 1;
};

static_assert(std::is_trivially_copyable_v<Job>, "a job is published as words");

// Items small enough that the last ones end close together and that one held up costs little
// to count again, large enough that claiming them costs nothing: some 64 for each thread, but
// no fewer than 2^17 draws (7 us at 20 G draws/s). A copy of an item that another thread
// finishes first stops within a step of 2^17 draws.
constexpr std::uint64_t kItemsPerThread = 64;
constexpr std::uint64_t kMinItemDraws = std::uint64_t(1) << 17;
constexpr std::uint64_t kStepDraws = std::uint64_t(1) << 17;
constexpr std::uint32_t kMaxItems = 8192;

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

// Workers that live as long as the program, started when the first long count needs them.
// The calling thread publishes a job and counts with them: each thread claims the next item by
// ticket and counts it. Once no item is left to claim, a thread counts again any item not yet
// finished, which another thread may be holding while the system runs something else; the
// first to finish an item gives its hits, and the copies stop. So a worker that the system puts
// aside holds the result back by about one item, not by as long as it is kept waiting. No lock
// is taken on the way: a mutex that every woken worker passes through makes the wake-ups queue
// behind one another, some 9 us a worker. Nor does the caller wake every worker: waking 14
// sleeping threads at once kept it 90 us in the system on the Zen 5 of Kernels.cpp, longer
// than it takes to count 4 million draws alone. Each thread wakes two more instead, as in a
// binary tree: the caller workers 1 and 2, worker i workers 2i + 1 and 2i + 2 (15 us for the
// caller's two). Each worker sleeps on a bell of its own, and there are at most kMaxThreads.
class CountPool {
public:
    static CountPool& Instance() {
        static CountPool pool;
        return pool;
    }

    Tally Count(const Kernel& kernel, std::uint32_t seed, std::uint64_t draws, Interval hit, int threads) {
        std::lock_guard one(callers_);  // the engine is used from one thread; this only keeps it safe
        threads = std::min(threads, kMaxThreads);
        try {
            while (static_cast<int>(workers_.size()) < threads - 1)
                workers_.emplace_back(&CountPool::Work, this, static_cast<int>(workers_.size()) + 1);
        } catch (const std::system_error&) {
            // The system gives no more threads: count with those there are, or alone.
            threads = static_cast<int>(workers_.size()) + 1;
        }
        const Job job = Plan(kernel, seed, draws, hit, threads);
        const std::uint32_t generation = Publish(job);
        Ring(0, threads);
        Run(job, generation, 0);
        std::uint64_t hits = 0;
        for (std::uint32_t i = 0; i < job.items; ++i)
            hits += static_cast<std::uint32_t>(slots_[i].load(std::memory_order_acquire)) - 1;
        return {hits, Jump(draws).Apply(seed)};
    }

private:
    CountPool() = default;
    ~CountPool() {
        stopping_.store(true, std::memory_order_relaxed);
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            bells_[i].fetch_add(1, std::memory_order_release);
            WakeOne(bells_[i]);
        }
        for (auto& worker : workers_) worker.join();
    }

    // The job is written, as words, between an odd and the next even value of sequence_ (each
    // store releasing the odd value, each load acquiring it), and a worker takes a job only when
    // it read all of it under one even value; generation number
    // sequence_ / 2 marks the job's ticket and item slots, so that a thread still at an older job
    // can neither claim nor finish an item of this one.
    std::uint32_t Publish(const Job& job) {
        const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
        const std::uint32_t generation = (sequence + 2) / 2;
        sequence_.store(sequence + 1, std::memory_order_relaxed);
        std::array<std::uint64_t, kJobWords> words{};
        std::memcpy(words.data(), &job, sizeof job);
        for (std::size_t i = 0; i < kJobWords; ++i) job_[i].store(words[i], std::memory_order_release);
        for (std::uint32_t i = 0; i < job.items; ++i) slots_[i].store(Open(generation), std::memory_order_relaxed);
        ticket_.store(Open(generation), std::memory_order_relaxed);
        sequence_.store(sequence + 2, std::memory_order_release);
        return generation;
    }

    // The job published under `sequence`, or false when another is being published.
    bool Read(std::uint32_t sequence, Job& job) const {
        if (sequence & 1) return false;
        std::array<std::uint64_t, kJobWords> words;
        for (std::size_t i = 0; i < kJobWords; ++i) words[i] = job_[i].load(std::memory_order_acquire);
        std::memcpy(static_cast<void*>(&job), words.data(), sizeof job);
        return sequence_.load(std::memory_order_relaxed) == sequence;
    }

    // Wakes the threads below `self` in the tree of the job's `threads`. A bell rung for a job
    // that a thread finds finished, or rung twice, costs that thread a look at the job.
    void Ring(int self, int threads) {
        for (const int next : {2 * self + 1, 2 * self + 2}) {
            if (next >= threads) continue;
            Word& bell = bells_[static_cast<std::size_t>(next - 1)];
            bell.fetch_add(1, std::memory_order_release);
            WakeOne(bell);
        }
    }

    void Work(int index) {
        Word& bell = bells_[static_cast<std::size_t>(index - 1)];
        std::uint32_t rung = 0;
        for (;;) {
            WaitWhile(bell, rung);
            rung = bell.load(std::memory_order_acquire);
            if (stopping_.load(std::memory_order_relaxed)) return;
            const std::uint32_t sequence = sequence_.load(std::memory_order_acquire);
            Job job;
            if (!Read(sequence, job) || index >= job.threads) continue;
            Ring(index, job.threads);
            Run(job, sequence / 2, index);
        }
    }

    static std::uint64_t Open(std::uint32_t generation) { return std::uint64_t(generation) << 32; }

    // Counts items of job `generation` as `self` of its threads until every item is finished.
    void Run(const Job& job, std::uint32_t generation, int self) {
        for (std::uint64_t ticket = ticket_.load(std::memory_order_acquire);;) {
            if (ticket >> 32 != generation) return;
            const auto item = static_cast<std::uint32_t>(ticket);
            if (item >= job.items) break;
            if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            CountItem(job, generation, item);
            ticket = ticket_.load(std::memory_order_acquire);
        }
        // The threads start their rounds at different items, so that they spread over the
        // items still open; a round that finds every item finished ends the job for this thread.
        std::uint32_t item = static_cast<std::uint32_t>(std::uint64_t(job.items) * self / job.threads);
        for (std::uint32_t finished = 0; finished < job.items; item = item + 1 == job.items ? 0 : item + 1) {
            const std::uint64_t slot = slots_[item].load(std::memory_order_acquire);
            if (slot >> 32 != generation) return;
            if (slot == Open(generation)) {
                CountItem(job, generation, item);
                finished = 0;
            } else {
                ++finished;
            }
        }
    }

    void CountItem(const Job& job, std::uint32_t generation, std::uint32_t item) {
        const Kernel& kernel = *job.kernel;
        std::uint64_t hits = 0;
        if (job.leftover != 0 && item == 0) {
            hits = kernel.Count(Jump(job.rows << kColumnsLog).Apply(job.seed), job.leftover, job.low, job.width).hits;
        } else {
            const std::uint32_t block = item - (job.leftover != 0 ? 1 : 0);
            const std::uint32_t column = block % job.columnItems * job.itemColumns;
            const std::uint32_t columns = std::min(job.itemColumns, kColumns - column);
            const std::uint64_t top = block / job.columnItems * job.itemRows;
            const std::uint64_t bottom = std::min(top + job.itemRows, job.rows);
            for (std::uint64_t row = top; row < bottom; row += job.stepRows) {
                if (slots_[item].load(std::memory_order_relaxed) != Open(generation)) return;  // finished by another
                const std::uint32_t before = Jump((row << kColumnsLog) + column).Apply(job.seed);
                hits += kernel.CountColumns(before, columns, std::min(job.stepRows, bottom - row), job.low, job.width);
            }
        }
        std::uint64_t open = Open(generation);
        slots_[item].compare_exchange_strong(open, Open(generation) | (hits + 1), std::memory_order_acq_rel,
                                             std::memory_order_relaxed);
    }

    std::mutex callers_;
    std::vector<std::thread> workers_;
    static constexpr int kMaxThreads = 256;
    std::array<Word, kMaxThreads - 1> bells_{};  // worker i sleeps on bells_[i - 1]
    Word sequence_{0};
    std::atomic<bool> stopping_{false};
    static constexpr std::size_t kJobWords = (sizeof(Job) + 7) / 8;
    std::array<std::atomic<std::uint64_t>, kJobWords> job_{};
    std::atomic<std::uint64_t> ticket_{0};  // generation in the high half, next item in the low
    // An item's slot: the generation in the high half, and in the low its hits + 1 once counted.
    std::array<std::atomic<std::uint64_t>, kMaxItems> slots_{};
};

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
        return CountPool::Instance().Count(kernel, seed, draws, hit, threads > 0 ? threads : 1);
    });
}

std::int32_t CountDraws(std::int32_t n, std::int32_t k, std::int32_t trials) {
    if (trials >= kThreadedBreakEven && g_threads > 1) return CountDrawsThreaded(ChosenKernel(), g_threads, n, k, trials);
    return CountDrawsWith(ChosenKernel(), n, k, trials);
}

}  // namespace engine
