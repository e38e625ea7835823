// The count's thread pool: the calling thread and the worker threads count a job's items side
// by side, taking no lock among them, and a long count ends as soon as its last item does.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Job.h"
#include "Pool.h"
#include "Wait.h"

namespace engine {
namespace {

// Worker threads that live as long as the program, started when the first long count needs
// them. The calling thread publishes a job and counts with them: each thread claims the next
// item by ticket and counts it. Once no item is left to claim, a thread counts again any item
// not yet finished, which another thread may be holding while the system runs something else;
// the first to finish an item gives its hits, and the copies stop. So a worker that the
// scheduler preempts holds the result back by about one item, not by as long as it is kept
// off the processor. No lock is taken on the way: a mutex that every woken worker passes
// through makes the wake-ups queue behind one another, some 9 us a worker. Nor does the caller
// wake every worker: waking 14 sleeping threads at once kept it 90 us in the system on the
// Zen 5 of Kernels.cpp, longer than it takes to count 4 million draws alone. Each thread wakes
// two more instead, as in a binary tree: the caller workers 1 and 2, worker i workers 2i + 1
// and 2i + 2 (15 us for the caller's two). Each worker sleeps on a wake word of its own
// (Wait.h), and there are at most kMaxThreads.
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
        WakeBelow(0, threads);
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
            wakeWords_[i].fetch_add(1, std::memory_order_release);
            WakeOne(wakeWords_[i]);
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

    // Wakes the threads below `self` in the tree of the job's `threads`. A wake-up for a job
    // that a thread finds finished, or a second one, costs that thread a look at the job.
    void WakeBelow(int self, int threads) {
        for (const int next : {2 * self + 1, 2 * self + 2}) {
            if (next >= threads) continue;
            Word& word = wakeWords_[static_cast<std::size_t>(next - 1)];
            word.fetch_add(1, std::memory_order_release);
            WakeOne(word);
        }
    }

    void Work(int index) {
        Word& word = wakeWords_[static_cast<std::size_t>(index - 1)];
        std::uint32_t seen = 0;
        for (;;) {
            WaitWhile(word, seen);
            seen = word.load(std::memory_order_acquire);
            if (stopping_.load(std::memory_order_relaxed)) return;
            const std::uint32_t sequence = sequence_.load(std::memory_order_acquire);
            Job job;
            if (!Read(sequence, job) || index >= job.threads) continue;
            WakeBelow(index, job.threads);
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
            if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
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
    std::array<Word, kMaxThreads - 1> wakeWords_{};  // worker i sleeps on wakeWords_[i - 1]
    Word sequence_{0};
    std::atomic<bool> stopping_{false};
    static constexpr std::size_t kJobWords = (sizeof(Job) + 7) / 8;
    std::array<std::atomic<std::uint64_t>, kJobWords> job_{};
    std::atomic<std::uint64_t> ticket_{0};  // generation in the high half, next item in the low
    // An item's slot: the generation in the high half, and in the low its hits + 1 once counted.
    std::array<std::atomic<std::uint64_t>, kMaxItems> slots_{};
};

}  // namespace

Tally CountOnPool(const Kernel& kernel, std::uint32_t seed, std::uint64_t draws, Interval hit, int threads) {
    return CountPool::Instance().Count(kernel, seed, draws, hit, threads);
}

}  // namespace engine
