// One loop a core that does nothing but keep it busy, as other programs on a loaded machine
// do, for as long as it exists: the load under which the tests and benchmarks check the count.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

class BusyLoops {
public:
    BusyLoops() {
        for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i)
            loops_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyLoops() {
        stop_.store(true);
        for (auto& loop : loops_) loop.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> loops_;
};
