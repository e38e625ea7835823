// Draws per second of the engine's counting, and the cost of a default run's counting.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"

namespace {

void Count(benchmark::State& state, std::int32_t (*count)(std::int32_t, std::int32_t, std::int32_t), int n) {
    const auto trials = static_cast<std::int32_t>(state.range(0));
    engine::SetSeed(12345);
    for (auto _ : state) benchmark::DoNotOptimize(count(n, n, trials));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(trials));
}

void CountPlain(benchmark::State& state, int n) { Count(state, &engine::CountDrawsPlain, n); }
void CountFast(benchmark::State& state, int n) { Count(state, &engine::CountDraws, n); }

// The default run: 7 and 10000 coin tosses, clock readings included.
void DefaultRun(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::CountHits(2, 1, 7));
        benchmark::DoNotOptimize(engine::CountHits(2, 1, 10000));
    }
}

}  // namespace

// 10^8 draws, and the largest count a field accepts.
BENCHMARK_CAPTURE(CountPlain, coin, 2)->Arg(100000000)->Arg(2147483647)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountPlain, die, 6)->Arg(100000000)->Arg(2147483647)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountFast, coin, 2)->Arg(100000000)->Arg(2147483647)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountFast, die, 6)->Arg(100000000)->Arg(2147483647)->Unit(benchmark::kMillisecond);
BENCHMARK(DefaultRun)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
