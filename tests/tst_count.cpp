// The fast count must be the plain one-draw-at-a-time loop, hit for hit and seed for seed.
#include <QtTest>

#include <random>

#include "engine/Engine.h"
#include "engine/Generator.h"

class TestCount : public QObject {
    Q_OBJECT
private slots:
    void matchesPlainLoop_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("trials");
        QTest::addColumn<quint32>("seed");
        std::mt19937 rng(7);
        const int ns[] = {1, 2, 6, 7, 0, -1, -6, 2147483647, int(-2147483647 - 1)};
        for (int n : ns) {
            QList<int> ks = {1, 2, n, n + 1, 0, -1, 3, int(-2147483647 - 1)};
            for (int k : ks) {
                // Around every lane and block boundary of the vector loop, then a few long runs.
                for (int trials : {1, 2, 7, 8, 9, 31, 47, 48, 49, 63, 64, 65, 95, 96, 97, 128, 191, 255, 256, 257, 300})
                    QTest::addRow("n=%d k=%d trials=%d", n, k, trials) << n << k << trials << quint32(rng());
            }
            for (int i = 0; i < 3; ++i) {
                const int trials = std::uniform_int_distribution<int>(1000, 3000000)(rng);
                QTest::addRow("n=%d long %d", n, trials) << n << 1 << trials << quint32(rng());
            }
        }
        for (quint32 seed : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
            QTest::addRow("die seed %u", seed) << 6 << 6 << 10000 << seed;
    }
    void matchesPlainLoop() {
        QFETCH(int, n);
        QFETCH(int, k);
        QFETCH(int, trials);
        QFETCH(quint32, seed);
        engine::SetSeed(seed);
        const int plain = engine::CountDrawsPlain(n, k, trials);
        const quint32 plainSeed = engine::Seed();
        engine::SetSeed(seed);
        QCOMPARE(engine::CountDraws(n, k, trials), plain);
        QCOMPARE(engine::Seed(), plainSeed);
    }

    void largestCountMatchesJump() {
        // The plain loop over 2^31 draws takes seconds; its seed is known without it.
        engine::SetSeed(2024);
        const int hits = engine::CountDraws(6, 2, 2147483647);
        QCOMPARE(engine::Seed(), engine::Jump(2147483647).Apply(2024));
        QVERIFY(std::abs(hits - 2147483647 / 6) < 200000);
        engine::SetSeed(99);
        QCOMPARE(engine::CountDraws(1, 1, 2147483647), 2147483647);
        QCOMPARE(engine::Seed(), engine::Jump(2147483647).Apply(99));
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
