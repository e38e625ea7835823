// The count of a whole experiment: on the calling thread with the processor's kernel, or, for
// long counts, split into contiguous slices that workers count from their jumped seeds. Either
// way the hits and the seed left behind are exactly those of one DrawOutcome after another.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Count.h"
#include "Engine.h"

namespace engine {
namespace {

int AllCores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

// Workers that live as long as the program, started when the first long count needs them.
// The caller hands out one job at a time and sleeps until the last slice is counted.
class CountPool {
public:
    static CountPool& Instance() {
        static CountPool pool;
        return pool;
    }

    Tally Count(const Kernel& kernel, std::uint32_t seed, std::uint64_t draws, Interval hit, int threads) {
        std::lock_guard one(callers_);  // the engine is used from one thread; this only keeps it safe
        std::unique_lock lock(mutex_);
        while (static_cast<int>(workers_.size()) < threads)
            workers_.emplace_back(&CountPool::Work, this, static_cast<int>(workers_.size()));
        job_ = {&kernel, seed, draws, static_cast<std::uint32_t>(hit.low), static_cast<std::uint32_t>(hit.width),
                threads};
        slices_.assign(threads, Tally{});
        pending_ = threads;
        ++generation_;
        wake_.notify_all();
        done_.wait(lock, [this] { return pending_ == 0; });
        Tally total{0, slices_.back().seed};
        for (const Tally& slice : slices_) total.hits += slice.hits;
        return total;
    }

private:
    struct Job {
        const Kernel* kernel = nullptr;
        std::uint32_t seed = 0;
        std::uint64_t draws = 0;
        std::uint32_t low = 0, width = 0;
        int threads = 0;
    };

    CountPool() = default;
    ~CountPool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& worker : workers_) worker.join();
    }

    void Work(int index) {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            if (index >= job_.threads) continue;
            const Job job = job_;
            lock.unlock();
            // Slice `index` of `threads` nearly equal ones, in draw order.
            const std::uint64_t begin = job.draws * index / job.threads;
            const std::uint64_t end = job.draws * (index + 1) / job.threads;
            const Tally slice = job.kernel->Count(Jump(begin).Apply(job.seed), end - begin, job.low, job.width);
            lock.lock();
            slices_[index] = slice;
            if (--pending_ == 0) done_.notify_one();
        }
    }

    std::mutex callers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
    Job job_;
    std::vector<Tally> slices_;
    int pending_ = 0;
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
