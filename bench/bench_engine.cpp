// Draws per second of the engine's counting: the plain loop, every kernel this processor runs
// on one thread, the count split over threads, both with every core kept busy by another
// program's loop, the cost of a default run's counting, and of the percentage.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Count.h"
#include "engine/Engine.h"
#include "tests/engine/BusyLoops.h"

namespace {

using CountFn = std::function<std::int32_t(std::int32_t n, std::int32_t k, std::int32_t trials)>;

constexpr std::int64_t kCounts[] = {10000, 1000000, 100000000, 2147483647};
// Either side of the threaded count's break-even.
constexpr std::int64_t kBreakEvenCounts[] = {250000, 500000, 1000000, 2000000, 4000000, 8000000, 16000000};

constexpr std::int64_t kBusyCounts[] = {1000000, 100000000, 2147483647};

int Cores() { return static_cast<int>(std::thread::hardware_concurrency()); }

void Count(benchmark::State& state, const CountFn& count, int n, bool busy) {
    const auto trials = static_cast<std::int32_t>(state.range(0));
    engine::SetSeed(12345);
    const auto loops = busy ? std::make_unique<BusyLoops>() : nullptr;
    for (auto _ : state) benchmark::DoNotOptimize(count(n, n, trials));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(trials));
}

// As a click runs it: the workers have gone to sleep since the last count.
void CountAfterPause(benchmark::State& state, const CountFn& count, int n) {
    const auto trials = static_cast<std::int32_t>(state.range(0));
    engine::SetSeed(12345);
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(count(n, n, trials));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(trials));
}

enum class Load { Quiet, Busy, AfterPause };

void Register(const std::string& name, const CountFn& count, const auto& counts, Load load = Load::Quiet) {
    const bool afterPause = load == Load::AfterPause;
    for (const auto& [die, n] : {std::pair{"coin", 2}, std::pair{"die", 6}}) {
        auto* bench = benchmark::RegisterBenchmark((name + "/" + die).c_str(),
                                                   [count, n, load](benchmark::State& state) {
                                                       if (load == Load::AfterPause)
                                                           CountAfterPause(state, count, n);
                                                       else
                                                           Count(state, count, n, load == Load::Busy);
                                                   });
        for (std::int64_t trials : counts) bench->Arg(trials);
        bench->Unit(benchmark::kMicrosecond);
        if (afterPause)
            bench->UseManualTime()->Iterations(200);
        else
            bench->UseRealTime();
    }
}

// The default run: 7 and 10000 coin tosses, clock readings included.
void DefaultRun(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::CountHits(2, 1, 7));
        benchmark::DoNotOptimize(engine::CountHits(2, 1, 10000));
    }
}

// The percentage of a count, by each way of rounding (HitPercent takes the extended one where
// long double has a 64-bit significand, the exact one elsewhere): over every hit count of 10000
// trials and of the largest count in turn.
void Percent(benchmark::State& state, std::int32_t (*percent)(std::int32_t hits, std::int32_t trials)) {
    std::int32_t hits = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(percent(hits, 10000));
        benchmark::DoNotOptimize(percent(1073741823 + hits, 2147483647));
        hits = hits == 10000 ? 0 : hits + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register("Plain", &engine::CountDrawsPlain, kCounts);
    for (const engine::Kernel& kernel : engine::Kernels()) {
        if (!kernel.Supported()) continue;
        Register(
            std::string("Kernel/") + kernel.name,
            [&kernel](std::int32_t n, std::int32_t k, std::int32_t trials) {
                return engine::CountDrawsWith(kernel, n, k, trials);
            },
            kCounts);
    }
    const int cores = Cores();
    const auto threaded = [](int threads) {
        return [threads](std::int32_t n, std::int32_t k, std::int32_t trials) {
            return engine::CountDrawsThreaded(engine::ChosenKernel(), threads, n, k, trials);
        };
    };
    const CountFn alone = [](std::int32_t n, std::int32_t k, std::int32_t trials) {
        return engine::CountDrawsWith(engine::ChosenKernel(), n, k, trials);
    };
    for (int threads : {1, 2, 4, 8, cores}) Register("Threads/" + std::to_string(threads), threaded(threads), kCounts);
    // With one busy loop a core: the chosen kernel on one thread, and the count on all.
    Register(std::string("Busy/one/") + engine::ChosenKernel().name, alone, kBusyCounts, Load::Busy);
    Register("Busy/Threads/" + std::to_string(cores), threaded(cores), kBusyCounts, Load::Busy);
    Register("BreakEven/one", alone, kBreakEvenCounts, Load::AfterPause);
    Register("BreakEven/all", threaded(cores), kBreakEvenCounts, Load::AfterPause);
    benchmark::RegisterBenchmark("DefaultRun", &DefaultRun)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("Percent/exact", [](benchmark::State& state) {
        Percent(state, &engine::HitPercentExact);
    })->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("Percent/extended", [](benchmark::State& state) {
        Percent(state, &engine::HitPercentExtended);
    })->Unit(benchmark::kNanosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
