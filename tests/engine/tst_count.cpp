// Every fast way of counting must be the plain one-draw-at-a-time loop, hit for hit and seed
// for seed: each kernel on its own, and the count split over any number of threads.
#include <doctest/doctest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BusyLoops.h"
#include "FakeClock.h"
#include "engine/Count.h"
#include "engine/Engine.h"
#include "engine/Generator.h"

namespace {

struct Way {
    std::string name;
    std::function<std::int32_t(std::int32_t n, std::int32_t k, std::int32_t trials)> count;
    int threads;  // 0: the calling thread alone
    bool slow = false;
};

// 0: one per core. 16 threads cut a long count into items of a few rows of 64 columns, fewer
// threads into items the table's height.
constexpr int kThreadCounts[] = {1, 2, 3, 7, 16, 0};

int Cores() { return static_cast<int>(std::thread::hardware_concurrency()); }

// Every kernel, whatever this processor would choose, on its own and split over 3 threads (it
// counts other blocks of the table then), the plain one too; then the chosen one split over any
// number of threads.
const std::vector<Way>& Ways() {
    static const std::vector<Way> ways = [] {
        std::vector<Way> all;
        for (const engine::Kernel& kernel : engine::Kernels()) {
            if (!kernel.Supported()) continue;
            all.push_back({kernel.name,
                           [&kernel](std::int32_t n, std::int32_t k, std::int32_t trials) {
                               return engine::CountDrawsWith(kernel, n, k, trials);
                           },
                           0});
            if (&kernel == &engine::ChosenKernel()) continue;
            all.push_back({std::string(kernel.name) + " threads=3",
                           [&kernel](std::int32_t n, std::int32_t k, std::int32_t trials) {
                               return engine::CountDrawsThreaded(kernel, 3, n, k, trials);
                           },
                           3});
        }
        // The slow one, which only benchmarks and tests name; too slow for the largest count.
        const engine::Kernel& plain = *engine::FindKernel("plain");
        all.push_back({"plain",
                       [&plain](std::int32_t n, std::int32_t k, std::int32_t trials) {
                           return engine::CountDrawsWith(plain, n, k, trials);
                       },
                       0, true});
        all.push_back({"plain threads=3",
                       [&plain](std::int32_t n, std::int32_t k, std::int32_t trials) {
                           return engine::CountDrawsThreaded(plain, 3, n, k, trials);
                       },
                       3, true});
        for (int threads : kThreadCounts) {
            const int t = threads == 0 ? Cores() : threads;
            all.push_back({"threads=" + std::to_string(t),
                           [t](std::int32_t n, std::int32_t k, std::int32_t trials) {
                               return engine::CountDrawsThreaded(engine::ChosenKernel(), t, n, k, trials);
                           },
                           t});
        }
        return all;
    }();
    return ways;
}

constexpr int kRow = int(engine::kColumns);

// The plain loop's hits and the seed it leaves, worked out once for each long count.
struct Plain {
    int hits;
    std::uint32_t seed;
};
Plain PlainCount(int n, int k, int trials, std::uint32_t seed) {
    static std::map<std::vector<long long>, Plain> known;
    const std::vector<long long> key = {n, k, trials, seed};
    if (auto found = known.find(key); found != known.end()) return found->second;
    engine::SetSeed(seed);
    const int hits = engine::CountDrawsPlain(n, k, trials);
    return known[key] = {hits, engine::Seed()};
}

// Counts around every boundary a way has: blocks of 16 to 80 lanes, the rows of the table
// where the column loop starts to pay and, split over threads, the draws below the last whole
// row alone, with one row or a few above them.
std::vector<int> BoundaryTrials(int threads) {
    std::vector<int> trials = {1,  2,  3,  7,  8,  9,  15, 16, 17, 31,  32,  33,  47,  48,  49,
                               63, 64, 65, 79, 80, 81, 95, 96, 97, 128, 191, 255, 256, 257, 300};
    if (threads > 1) {
        for (int rows : {1, 2, 5})
            for (int d : {-1, 0, 1}) trials.push_back(rows * kRow + d);
    }
    return trials;
}

// A case's name, as printf writes it.
std::string Name(const char* format, ...) {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Every case may change the number of the count's threads; the default is back after it.
struct DefaultThreadsAfter {
    ~DefaultThreadsAfter() { engine::SetCountThreads(0); }
};

}  // namespace

TEST_CASE("every way matches the plain loop") {
    struct Case {
        std::string name;
        int way, n, k, trials;
        std::uint32_t seed;
    };
    std::vector<Case> cases;
    std::mt19937 rng(7);
    const int ns[] = {1, 2, 6, 7, 0, -1, -6, 2147483647, int(-2147483647 - 1)};
    for (int w = 0; w < int(Ways().size()); ++w) {
        const char* name = Ways()[w].name.c_str();
        const std::vector<int> boundaries = BoundaryTrials(Ways()[w].threads);
        // Every count up to 300, for a coin and a die.
        for (int n : {2, 6})
            for (int trials = 1; trials <= 300; ++trials)
                cases.push_back(
                    {Name("%s n=%d k=1 trials=%d", name, n, trials), w, n, 1, trials, std::uint32_t(rng())});
        // Whole rows of the table and a row less one, where the column loop starts to pay.
        for (int n : {2, 6})
            for (int rows : {3, 4, 5, 6, 17})
                for (int d : {-1, 0, 1, 2, kRow - 1})
                    cases.push_back({Name("%s n=%d trials=%d rows%+d", name, n, rows, d), w, n, n, rows * kRow + d,
                                     std::uint32_t(rng())});
        for (int n : ns) {
            // k just above n wraps to the lowest k for the largest n.
            const int above = int(unsigned(n) + 1u);
            for (int k : {1, 2, n, above, 0, -1, 3, int(-2147483647 - 1)})
                for (int trials : boundaries)
                    cases.push_back(
                        {Name("%s n=%d k=%d trials=%d", name, n, k, trials), w, n, k, trials, std::uint32_t(rng())});
            for (int i = 0; i < 3; ++i) {
                const int trials = std::uniform_int_distribution<int>(1000, 3000000)(rng);
                cases.push_back({Name("%s n=%d long %d", name, n, trials), w, n, 1, trials, std::uint32_t(rng())});
            }
        }
        for (std::uint32_t seed : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
            cases.push_back({Name("%s die seed %u", name, seed), w, 6, 6, 10000, seed});
        for (int trials : {0, -1, -5, int(-2147483647 - 1)})
            cases.push_back({Name("%s no trials %d", name, trials), w, 6, 6, trials, 99u});
    }
    for (const Case& c : cases) {
        INFO(c.name);
        engine::SetSeed(c.seed);
        const int plain = engine::CountDrawsPlain(c.n, c.k, c.trials);
        const std::uint32_t plainSeed = engine::Seed();
        engine::SetSeed(c.seed);
        CHECK(Ways()[c.way].count(c.n, c.k, c.trials) == plain);
        CHECK(engine::Seed() == plainSeed);
    }
}

// The plain loop over 2^31 draws takes seconds; its seed is known without it, and every
// way must find the same hits.
TEST_CASE("the largest count matches the jump") {
    struct Case {
        const char* name;
        int n, k;
    };
    const Case cases[] = {{"die", 6, 2}, {"coin", 2, 1}, {"one outcome", 1, 1}, {"outside", 2, 3}};
    for (const Case& c : cases) {
        INFO(c.name);
        constexpr int kLargest = 2147483647;
        const std::uint32_t expectedSeed = engine::Jump(kLargest).Apply(2024);
        int first = -1;
        for (const Way& way : Ways()) {
            if (way.slow) continue;
            engine::SetSeed(2024);
            const int hits = way.count(c.n, c.k, kLargest);
            CHECK_MESSAGE(engine::Seed() == expectedSeed, way.name);
            if (first < 0) first = hits;
            CHECK_MESSAGE(hits == first, way.name, ": ", hits, " hits, first way ", first);
        }
        const long long expected = c.k >= 1 && c.k <= c.n ? kLargest / c.n : 0;
        CHECK_MESSAGE(std::abs(first - expected) < 200000, first);
    }
}

// The count that the program runs splits long experiments over CountThreads() workers and
// must not change by that.
TEST_CASE_FIXTURE(DefaultThreadsAfter, "the program's count on any number of threads") {
    for (int threads : kThreadCounts) {
        INFO("threads=", threads);
        engine::SetCountThreads(threads);
        CHECK(engine::CountThreads() == (threads == 0 ? Cores() : threads));
        // Up to items of some rows each, the last ones lower (70 million draws on 16 threads).
        for (int trials : {engine::kThreadedBreakEven - 1, engine::kThreadedBreakEven, engine::kThreadedBreakEven + 1,
                           engine::kThreadedBreakEven + 4099, 20000003, 70000001}) {
            for (int n : {2, 6}) {
                INFO("trials=", trials, " n=", n);
                const Plain plain = PlainCount(n, 1, trials, 31337u + trials);
                engine::SetSeed(31337u + trials);
                CHECK(engine::CountDraws(n, 1, trials) == plain.hits);
                CHECK(engine::Seed() == plain.seed);
            }
        }
    }
}

// With every core busy the system keeps some of the count's threads waiting, and others
// count their items again; whoever finishes an item first, the count stays the plain loop's.
TEST_CASE("the pool under contention matches the plain loop") {
    const BusyLoops busy;
    for (int trials : {3000017, 9999991, 20000003}) {
        for (int n : {2, 6}) {
            const Plain plain = PlainCount(n, n, trials, 4242u + trials);
            for (int threads : {Cores(), 16}) {
                INFO("trials=", trials, " n=", n, " threads=", threads);
                engine::SetSeed(4242u + trials);
                CHECK(engine::CountDrawsThreaded(engine::ChosenKernel(), threads, n, n, trials) == plain.hits);
                CHECK(engine::Seed() == plain.seed);
            }
        }
    }
}

// A long count goes to the place it is given, a short one is counted where it is asked for;
// either way with the same result, and the clock read once.
TEST_CASE("long counts go aside") {
    for (int trials : {7, 10000, engine::kThreadedBreakEven - 1, engine::kThreadedBreakEven, 20000003}) {
        INFO("trials=", trials);
        FakeClock::Install(987654321);
        const int here = engine::CountHits(6, 3, trials);
        const std::uint32_t hereSeed = engine::Seed();
        FakeClock::Install(987654321);
        int asides = 0;
        const int aside = engine::CountHits(6, 3, trials, [&](const std::function<void()>& count) {
            ++asides;
            std::thread elsewhere(count);
            elsewhere.join();
        });
        CHECK(aside == here);
        CHECK(engine::Seed() == hereSeed);
        CHECK(asides == (trials >= engine::kThreadedBreakEven ? 1 : 0));
        CHECK(FakeClock::counterReads == 1);
    }
    engine::SetClock(engine::SystemClock());
}

TEST_CASE("a jump is repeated steps") {
    std::uint32_t x = 5;
    for (std::uint64_t steps = 0; steps < 200; ++steps) {
        INFO("steps=", steps);
        CHECK(engine::Jump(steps).Apply(5) == x);
        x = engine::Step(x);
    }
}

// The seeds at both ends of every interval draw its outcome, and those just outside do not,
// for the outcome counts whose ends lie nearest 2^32 and 2^64 in the arithmetic.
TEST_CASE("an interval ends where the draws change") {
    // The draw that leaves `seed`: the generator's period is 2^32, so 2^32 - 1 steps go one back.
    const auto drawAfter = [](std::uint32_t seed, int n) {
        engine::SetSeed(engine::Jump(engine::kSeedSpace - 1).Apply(seed));
        const int drawn = engine::DrawOutcome(n);
        REQUIRE(engine::Seed() == seed);
        return drawn;
    };
    for (int n : {2, 3, 6, 7, 1000003, 2147483647, int(-2147483647 - 1), -2, -1}) {
        const std::uint32_t m = std::uint32_t(n);
        for (std::uint32_t r : {0u, 1u, 2u, m / 2, m - 2, m - 1}) {
            if (r >= m) continue;
            const int k = int(r + 1u);
            INFO("n=", n, " k=", k);
            const auto hit = engine::HitInterval(n, k);
            REQUIRE(hit.width > 0);
            const std::uint32_t first = hit.low, last = std::uint32_t(hit.low + hit.width - 1);
            CHECK(drawAfter(first, n) == k);
            CHECK(drawAfter(last, n) == k);
            if (first != 0) CHECK(drawAfter(first - 1, n) != k);
            if (last != 0xFFFFFFFFu) CHECK(drawAfter(last + 1, n) != k);
        }
    }
}

TEST_CASE("every seed draws in its interval") {
    for (int n : {2, 3, 6, 7, 1000003, -1, 0}) {
        std::mt19937 rng(n);
        for (int i = 0; i < 20000; ++i) {
            const std::uint32_t before = std::uint32_t(rng());
            engine::SetSeed(before);
            const int drawn = engine::DrawOutcome(n);
            const auto hit = engine::HitInterval(n, drawn);
            if (!(std::uint32_t(engine::Seed() - hit.low) < hit.width || hit.width == engine::kSeedSpace))
                FAIL("n=", n, " seed before ", before, " drew ", drawn);
        }
    }
}
