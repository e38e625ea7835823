// The count of a whole experiment: on the calling thread with the processor's kernel, or, for
// long counts, split into contiguous slices that workers count from their jumped seeds. Either
// way the hits and the seed left behind are exactly those of one DrawOutcome after another.
#include <algorithm>
#include <atomic>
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

// Workers that live as long as the program, started when the first long count needs them.
// A count is cut into a few slices a worker, so that a worker the system schedules late
// leaves its share to the others; the workers claim slices by ticket, and the caller sleeps
// until the last slice is counted. No lock is taken on the way: a mutex that every woken
// worker passes through makes the wake-ups queue behind one another, some 9 us a worker.
class CountPool {
public:
    static CountPool& Instance() {
        static CountPool pool;
        return pool;
    }

    Tally Count(const Kernel& kernel, std::uint32_t seed, std::uint64_t draws, Interval hit, int threads) {
        std::lock_guard one(callers_);  // the engine is used from one thread; this only keeps it safe
        try {
            while (static_cast<int>(workers_.size()) < threads)
                workers_.emplace_back(&CountPool::Work, this, static_cast<int>(workers_.size()));
        } catch (const std::system_error&) {
            // The system gives no more threads: count with those there are, or alone.
            if (workers_.empty()) return kernel.Count(seed, draws, hit.low, static_cast<std::uint32_t>(hit.width));
            threads = static_cast<int>(workers_.size());
        }
        const auto slices = static_cast<std::uint32_t>(std::min<std::uint64_t>(draws, std::uint64_t(threads) * kSlicesPerThread));
        // A worker reads the job's fields and then claims a slice with the ticket it read them
        // under. The ticket is closed before the fields change (their stores release it, their
        // loads acquire it) and opened after, so a worker that read any field of this job cannot
        // claim with an older ticket (a worker started just now may still hold the last job's).
        const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
        ticket_.store(std::uint64_t(generation) << 32 | kClosed, std::memory_order_relaxed);
        kernel_.store(&kernel, std::memory_order_release);
        seed_.store(seed, std::memory_order_release);
        draws_.store(draws, std::memory_order_release);
        low_.store(hit.low, std::memory_order_release);
        width_.store(static_cast<std::uint32_t>(hit.width), std::memory_order_release);
        slices_.store(slices, std::memory_order_release);
        threads_.store(threads, std::memory_order_relaxed);
        hits_.store(0, std::memory_order_relaxed);
        remaining_.store(slices, std::memory_order_relaxed);
        ticket_.store(std::uint64_t(generation) << 32, std::memory_order_release);
        generation_.store(generation, std::memory_order_release);
        WakeAll(generation_);
        for (std::uint32_t left; (left = remaining_.load(std::memory_order_acquire)) != 0;) WaitWhile(remaining_, left);
        return {hits_.load(std::memory_order_relaxed), lastSeed_.load(std::memory_order_relaxed)};
    }

private:
    static constexpr std::uint32_t kSlicesPerThread = 4;
    static constexpr std::uint32_t kClosed = 0xFFFFFFFFu;  // a slice number no job has

    CountPool() = default;
    ~CountPool() {
        stopping_.store(true, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
        WakeAll(generation_);
        for (auto& worker : workers_) worker.join();
    }

    void Work(int index) {
        std::uint32_t seen = 0;
        for (;;) {
            WaitWhile(generation_, seen);
            seen = generation_.load(std::memory_order_acquire);
            if (stopping_.load(std::memory_order_relaxed)) return;
            if (index >= threads_.load(std::memory_order_relaxed)) continue;
            while (CountSlice(seen)) {
            }
        }
    }

    // Claims the next slice of job `generation` and counts it; false when none is left.
    bool CountSlice(std::uint32_t generation) {
        std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
        std::uint32_t slice, slices;
        const Kernel* kernel;
        std::uint32_t seed, low, width;
        std::uint64_t draws;
        do {
            if (ticket >> 32 != generation) return false;
            slice = static_cast<std::uint32_t>(ticket);
            slices = slices_.load(std::memory_order_acquire);
            if (slice >= slices) return false;  // kClosed is never below a slice count
            kernel = kernel_.load(std::memory_order_acquire);
            seed = seed_.load(std::memory_order_acquire);
            draws = draws_.load(std::memory_order_acquire);
            low = low_.load(std::memory_order_acquire);
            width = width_.load(std::memory_order_acquire);
        } while (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acquire));
        // Slice `slice` of `slices` nearly equal ones, in draw order.
        const std::uint64_t begin = draws * slice / slices, end = draws * (slice + 1) / slices;
        const Tally tally = kernel->Count(Jump(begin).Apply(seed), end - begin, low, width);
        hits_.fetch_add(tally.hits, std::memory_order_relaxed);
        if (slice == slices - 1) lastSeed_.store(tally.seed, std::memory_order_relaxed);
        if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) WakeOne(remaining_);
        return true;
    }

    std::mutex callers_;
    std::vector<std::thread> workers_;
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> ticket_{0};  // generation in the high half, next slice in the low
    std::atomic<const Kernel*> kernel_{nullptr};
    std::atomic<std::uint32_t> seed_{0}, low_{0}, width_{0}, slices_{0};
    std::atomic<std::uint64_t> draws_{0};
    std::atomic<int> threads_{0};
    std::atomic<std::uint64_t> hits_{0};
    std::atomic<std::uint32_t> lastSeed_{0};
    std::atomic<std::uint32_t> remaining_{0};
};

int g_threads = AllCores();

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
