// Every fast way of counting must be the plain one-draw-at-a-time loop, hit for hit and seed
// for seed: each kernel on its own, and the count split over any number of threads.
#include <QtTest>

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
            all.push_back({kernel.name, [&kernel](std::int32_t n, std::int32_t k, std::int32_t trials) {
                               return engine::CountDrawsWith(kernel, n, k, trials);
                           }, 0});
            if (&kernel == &engine::ChosenKernel()) continue;
            all.push_back({std::string(kernel.name) + " threads=3", [&kernel](std::int32_t n, std::int32_t k, std::int32_t trials) {
                               return engine::CountDrawsThreaded(kernel, 3, n, k, trials);
                           }, 3});
        }
        // The slow one, which only benchmarks and tests name; too slow for the largest count.
        const engine::Kernel& plain = *engine::FindKernel("plain");
        all.push_back({"plain", [&plain](std::int32_t n, std::int32_t k, std::int32_t trials) {
                           return engine::CountDrawsWith(plain, n, k, trials);
                       }, 0, true});
        all.push_back({"plain threads=3", [&plain](std::int32_t n, std::int32_t k, std::int32_t trials) {
                           return engine::CountDrawsThreaded(plain, 3, n, k, trials);
                       }, 3, true});
        for (int threads : kThreadCounts) {
            const int t = threads == 0 ? Cores() : threads;
            all.push_back({"threads=" + std::to_string(t), [t](std::int32_t n, std::int32_t k, std::int32_t trials) {
                               return engine::CountDrawsThreaded(engine::ChosenKernel(), t, n, k, trials);
                           }, t});
        }
        return all;
    }();
    return ways;
}

constexpr int kRow = int(engine::kColumns);

// The plain loop's hits and the seed it leaves, worked out once for each long count.
struct Plain {
    int hits;
    quint32 seed;
};
Plain PlainCount(int n, int k, int trials, quint32 seed) {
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
    std::vector<int> trials = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65,
                               79, 80, 81, 95, 96, 97, 128, 191, 255, 256, 257, 300};
    if (threads > 1) {
        for (int rows : {1, 2, 5})
            for (int d : {-1, 0, 1}) trials.push_back(rows * kRow + d);
    }
    return trials;
}

}  // namespace

class TestCount : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { engine::SetCountThreads(0); }

    void matchesPlainLoop_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("trials");
        QTest::addColumn<quint32>("seed");
        std::mt19937 rng(7);
        const int ns[] = {1, 2, 6, 7, 0, -1, -6, 2147483647, int(-2147483647 - 1)};
        for (int w = 0; w < int(Ways().size()); ++w) {
            const char* name = Ways()[w].name.c_str();
            const std::vector<int> boundaries = BoundaryTrials(Ways()[w].threads);
            // Every count up to 300, for a coin and a die.
            for (int n : {2, 6})
                for (int trials = 1; trials <= 300; ++trials)
                    QTest::addRow("%s n=%d k=1 trials=%d", name, n, trials) << w << n << 1 << trials << quint32(rng());
            // Whole rows of the table and a row less one, where the column loop starts to pay.
            for (int n : {2, 6})
                for (int rows : {3, 4, 5, 6, 17})
                    for (int d : {-1, 0, 1, 2, kRow - 1})
                        QTest::addRow("%s n=%d trials=%d rows%+d", name, n, rows, d)
                            << w << n << n << rows * kRow + d << quint32(rng());
            for (int n : ns) {
                // k just above n wraps to the lowest k for the largest n.
                const int above = int(unsigned(n) + 1u);
                for (int k : {1, 2, n, above, 0, -1, 3, int(-2147483647 - 1)})
                    for (int trials : boundaries)
                        QTest::addRow("%s n=%d k=%d trials=%d", name, n, k, trials) << w << n << k << trials << quint32(rng());
                for (int i = 0; i < 3; ++i) {
                    const int trials = std::uniform_int_distribution<int>(1000, 3000000)(rng);
                    QTest::addRow("%s n=%d long %d", name, n, trials) << w << n << 1 << trials << quint32(rng());
                }
            }
            for (quint32 seed : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
                QTest::addRow("%s die seed %u", name, seed) << w << 6 << 6 << 10000 << seed;
            for (int trials : {0, -1, -5, int(-2147483647 - 1)})
                QTest::addRow("%s no trials %d", name, trials) << w << 6 << 6 << trials << 99u;
        }
    }
    void matchesPlainLoop() {
        QFETCH(int, way);
        QFETCH(int, n);
        QFETCH(int, k);
        QFETCH(int, trials);
        QFETCH(quint32, seed);
        engine::SetSeed(seed);
        const int plain = engine::CountDrawsPlain(n, k, trials);
        const quint32 plainSeed = engine::Seed();
        engine::SetSeed(seed);
        QCOMPARE(Ways()[way].count(n, k, trials), plain);
        QCOMPARE(engine::Seed(), plainSeed);
    }

    // The plain loop over 2^31 draws takes seconds; its seed is known without it, and every
    // way must find the same hits.
    void largestCountMatchesJump_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("k");
        QTest::newRow("die") << 6 << 2;
        QTest::newRow("coin") << 2 << 1;
        QTest::newRow("one outcome") << 1 << 1;
        QTest::newRow("outside") << 2 << 3;
    }
    void largestCountMatchesJump() {
        QFETCH(int, n);
        QFETCH(int, k);
        constexpr int kLargest = 2147483647;
        const quint32 expectedSeed = engine::Jump(kLargest).Apply(2024);
        int first = -1;
        for (const Way& way : Ways()) {
            if (way.slow) continue;
            engine::SetSeed(2024);
            const int hits = way.count(n, k, kLargest);
            QVERIFY2(engine::Seed() == expectedSeed, way.name.c_str());
            if (first < 0) first = hits;
            QVERIFY2(hits == first, qPrintable(QString::fromStdString(way.name) + QString(": %1 hits, first way %2").arg(hits).arg(first)));
        }
        const long long expected = k >= 1 && k <= n ? kLargest / n : 0;
        QVERIFY2(std::abs(first - expected) < 200000, qPrintable(QString::number(first)));
    }

    // The count that the program runs splits long experiments over CountThreads() workers and
    // must not change by that.
    void programCountOnAnyThreads_data() {
        QTest::addColumn<int>("threads");
        for (int threads : kThreadCounts) QTest::addRow("threads=%d", threads) << threads;
    }
    void programCountOnAnyThreads() {
        QFETCH(int, threads);
        engine::SetCountThreads(threads);
        QCOMPARE(engine::CountThreads(), threads == 0 ? Cores() : threads);
        // Up to items of some rows each, the last ones lower (70 million draws on 16 threads).
        for (int trials : {engine::kThreadedBreakEven - 1, engine::kThreadedBreakEven, engine::kThreadedBreakEven + 1,
                           engine::kThreadedBreakEven + 4099, 20000003, 70000001}) {
            for (int n : {2, 6}) {
                const Plain plain = PlainCount(n, 1, trials, 31337u + trials);
                engine::SetSeed(31337u + trials);
                QCOMPARE(engine::CountDraws(n, 1, trials), plain.hits);
                QCOMPARE(engine::Seed(), plain.seed);
            }
        }
    }

    // With every core busy the system keeps some of the count's threads waiting, and others
    // count their items again; whoever finishes an item first, the count stays the plain loop's.
    void poolUnderContentionMatchesPlainLoop() {
        const BusyLoops busy;
        for (int trials : {3000017, 9999991, 20000003}) {
            for (int n : {2, 6}) {
                const Plain plain = PlainCount(n, n, trials, 4242u + trials);
                for (int threads : {Cores(), 16}) {
                    engine::SetSeed(4242u + trials);
                    QCOMPARE(engine::CountDrawsThreaded(engine::ChosenKernel(), threads, n, n, trials), plain.hits);
                    QCOMPARE(engine::Seed(), plain.seed);
                }
            }
        }
    }

    // A long count goes to the place it is given, a short one is counted where it is asked for;
    // either way with the same result, and the clock read once.
    void longCountsGoAside() {
        for (int trials : {7, 10000, engine::kThreadedBreakEven - 1, engine::kThreadedBreakEven, 20000003}) {
            FakeClock::Install(987654321);
            const int here = engine::CountHits(6, 3, trials);
            const quint32 hereSeed = engine::Seed();
            FakeClock::Install(987654321);
            int asides = 0;
            const int aside = engine::CountHits(6, 3, trials, [&](const std::function<void()>& count) {
                ++asides;
                std::thread elsewhere(count);
                elsewhere.join();
            });
            QCOMPARE(aside, here);
            QCOMPARE(engine::Seed(), hereSeed);
            QCOMPARE(asides, trials >= engine::kThreadedBreakEven ? 1 : 0);
            QCOMPARE(FakeClock::counterReads, 1);
        }
        engine::SetClock(engine::SystemClock());
    }

    void jumpIsRepeatedSteps() {
        std::uint32_t x = 5;
        for (std::uint64_t steps = 0; steps < 200; ++steps) {
            QCOMPARE(engine::Jump(steps).Apply(5), x);
            x = engine::Step(x);
        }
    }

    void everySeedDrawsInItsInterval() {
        for (int n : {2, 3, 6, 7, 1000003, -1, 0}) {
            std::mt19937 rng(n);
            for (int i = 0; i < 20000; ++i) {
                const quint32 before = quint32(rng());
                engine::SetSeed(before);
                const int drawn = engine::DrawOutcome(n);
                const auto hit = engine::HitInterval(n, drawn);
                QVERIFY(quint32(engine::Seed() - hit.low) < hit.width || hit.width == engine::kSeedSpace);
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestCount)
#include "tst_count.moc"
