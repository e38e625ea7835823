// Draws, hit counts and percentages of the experiment engine.
#include <QtTest>

#include <cfenv>
#include <cmath>
#include <random>

#include "FakeClock.h"
#include "engine/Engine.h"
#include "runtime/SysUtils.h"

using engine::CountHits;
using engine::DrawOutcome;
using engine::HitPercent;

// Pins the engine's draws, hit counts and percentages to worked values and to invariants. Tests of
// draws put a fake clock in place or set the seed directly, then draw, so an expected outcome
// follows from a known seed. The seed and the clock outlive a test, so the clock is put back after
// each one and a test that depends on the seed sets it first. Percentages are computed by up to
// three functions that must agree, ties, failures and the caller's floating-point state included.
class TestEngine : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and data row, failed ones too. Without it
    // realClockCountsSensibly would count on the fake clock of the test before.
    void cleanup() { engine::SetClock(engine::SystemClock()); }

    // The first draw after seeding with counter reading c.
    void firstDrawAfterSeed_data() {
        // The rows fit a step of seed * 134775813 + 1 modulo 2^32, with the outcome being the high
        // 32 bits of the new seed times n, plus 1. For 16 the seed becomes 2156413009; times 2
        // that is just above 2^32, so the coin gives 2, and times 6 it is just above 3 * 2^32, so
        // the die gives 4.
        QTest::addColumn<quint64>("counter");
        QTest::addColumn<quint32>("advanced");
        QTest::addColumn<int>("coin");
        QTest::addColumn<int>("die");
        QTest::newRow("0") << quint64(0) << 1u << 1 << 1;
        QTest::newRow("15") << quint64(15) << 2021637196u << 1 << 3;
        QTest::newRow("16") << quint64(16) << 2156413009u << 2 << 4;
        QTest::newRow("31") << quint64(31) << 4178050204u << 2 << 6;
        QTest::newRow("32") << quint64(32) << 17858721u << 1 << 1;
        QTest::newRow("0xFFFFFFFF") << quint64(0xFFFFFFFFu) << 4160191484u << 2 << 6;
        // Only the low 32 bits of the counter seed the generator.
        QTest::newRow("high bits ignored") << ((quint64(0xABCD) << 32) | 16) << 2156413009u << 2 << 4;
    }
    void firstDrawAfterSeed() {
        QFETCH(quint64, counter);
        QFETCH(quint32, advanced);
        QFETCH(int, coin);
        QFETCH(int, die);
        FakeClock::Install(counter);
        engine::SeedFromClock();
        QCOMPARE(DrawOutcome(2), coin);
        QCOMPARE(engine::Seed(), advanced);
        // The coin draw moved the seed on, so the die needs the seed set again to start from the
        // same reading.
        engine::SeedFromClock();
        QCOMPARE(DrawOutcome(6), die);
        // A whole experiment of one trial sees the same draw.
        QCOMPARE(CountHits(6, die, 1), 1);
        QCOMPARE(CountHits(2, coin, 1), 1);
    }

    void unusualOutcomeCounts() {
        FakeClock::Install(16);
        engine::SeedFromClock();
        // The count is taken as unsigned: -1 acts as 4294967295, which makes the draw 2156413009
        // after seed 16, and that reads as -2138554287 in a signed int.
        QCOMPARE(DrawOutcome(-1), -2138554287);
        for (quint32 seed : {0u, 15u, 16u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            engine::SetSeed(seed);
            QCOMPARE(DrawOutcome(1), 1);
            engine::SetSeed(seed);
            QCOMPARE(DrawOutcome(0), 1);
        }
        // With one outcome or none every draw is 1, so all trials hit whatever the seed.
        QCOMPARE(CountHits(1, 1, 1000), 1000);
        QCOMPARE(CountHits(0, 1, 1000), 1000);
    }

    void drawsStayInRange() {
        engine::SetSeed(12345);
        for (int n : {2, 3, 6, 7, 100, 2147483647}) {
            for (int i = 0; i < 10000; ++i) {
                const int d = DrawOutcome(n);
                QVERIFY2(d >= 1 && d <= n, qPrintable(QString("n=%1 d=%2").arg(n).arg(d)));
            }
        }
    }

    void noTrialsReadNoClock_data() {
        QTest::addColumn<int>("trials");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
        QTest::newRow("lowest") << int(-2147483647 - 1);
    }
    // An experiment without trials must return before it touches the clock or the seed; 777 has to
    // survive the call.
    void noTrialsReadNoClock() {
        QFETCH(int, trials);
        FakeClock::Install(99);
        engine::SetSeed(777);
        QCOMPARE(CountHits(2, 1, trials), 0);
        QCOMPARE(FakeClock::counterReads + FakeClock::tickReads, 0);
        QCOMPARE(engine::Seed(), 777u);
    }

    void seedsOncePerExperiment() {
        FakeClock::Install(1000, 1);
        const int hits = CountHits(6, 3, 10000);
        QCOMPARE(FakeClock::counterReads, 1);
        QCOMPARE(FakeClock::tickReads, 0);
        // The same draws as seeding by hand and drawing one at a time.
        engine::SetSeed(1000);
        int expected = 0;
        for (int i = 0; i < 10000; ++i) expected += DrawOutcome(6) == 3;
        QCOMPARE(hits, expected);
        // One face in six is expected 1667 times with a standard deviation of about 37, so both
        // bounds lie more than 7 deviations away.
        QVERIFY(hits > 1400 && hits < 1950);
    }

    void failedCounterUsesTickCount() {
        FakeClock::Install(5);
        FakeClock::counterFails = true;
        FakeClock::ticks = 31;
        engine::SeedFromClock();
        QCOMPARE(engine::Seed(), 31u);
        // CountHits seeds anew, so the counter fails a second time and the ticks are read again;
        // hence the two reads of each below.
        QCOMPARE(CountHits(6, 6, 1), 1);  // the table's draw for 31
        QCOMPARE(FakeClock::counterReads, 2);
        QCOMPARE(FakeClock::tickReads, 2);
    }

    void outcomeOutsideRangeNeverHits() {
        FakeClock::Install(42);
        QCOMPARE(CountHits(2, 3, 100000), 0);
        QCOMPARE(CountHits(6, 0, 100000), 0);
        QCOMPARE(CountHits(6, 7, 100000), 0);
        QCOMPARE(CountHits(2, -1, 100000), 0);
    }

    void realClockCountsSensibly() {
        const int hits = CountHits(2, 1, 100000);
        // The real clock gives another seed on each run. The limits are over 12 standard
        // deviations (about 158) from 50000, so chance practically never fails this.
        QVERIFY2(hits > 48000 && hits < 52000, qPrintable(QString::number(hits)));
    }

    void percent_data() {
        QTest::addColumn<int>("hits");
        QTest::addColumn<int>("trials");
        QTest::addColumn<int>("percent");
        const int sevenths[] = {0, 14, 29, 43, 57, 71, 86, 100};
        for (int h = 0; h <= 7; ++h) QTest::addRow("%d of 7", h) << h << 7 << sevenths[h];
        QTest::newRow("tie 12.5 to even") << 1 << 8 << 12;
        QTest::newRow("tie 37.5 to even") << 3 << 8 << 38;
        QTest::newRow("tie 0.5 to even") << 1 << 200 << 0;
        QTest::newRow("29.5 rounded quotient below") << 59 << 200 << 29;
        // An exact 29.5 would go to the even 30. The expected 29 shows that the quotient is
        // rounded first, to just below 0.295, and only then multiplied by 100.
        QTest::newRow("2950 of 10000") << 2950 << 10000 << 29;
        QTest::newRow("5450 of 10000, 64-bit tie") << 5450 << 10000 << 54;
        QTest::newRow("5750 of 10000, 64-bit tie") << 5750 << 10000 << 58;
        QTest::newRow("half") << 5000 << 10000 << 50;
        QTest::newRow("zero over negative") << 0 << -5 << 0;
        QTest::newRow("all of many") << 2147483647 << 2147483647 << 100;
        QTest::newRow("one of many") << 1 << 2147483647 << 0;
        QTest::newRow("negative hits") << -3 << 8 << -38;
        QTest::newRow("both negative") << -1 << -8 << 12;
        // 214748364700 is 100 less than 50 * 2^32, so its low 32 bits read as -100.
        QTest::newRow("above 32 bits keeps low bits") << 2147483647 << 1 << int(std::uint32_t(214748364700ull));
    }
    void percent() {
        QFETCH(int, hits);
        QFETCH(int, trials);
        QFETCH(int, percent);
        QCOMPARE(HitPercent(hits, trials), percent);
        QCOMPARE(engine::HitPercentExact(hits, trials), percent);
        if (engine::HasExtendedDouble()) QCOMPARE(engine::HitPercentExtended(hits, trials), percent);
    }

    void percentOfNoTrialsFails() {
        // Zero hits of zero trials and some hits of zero trials are different errors, and both
        // functions must throw the matching type.
        for (auto* percent : {&HitPercent, &engine::HitPercentExact}) {
            std::feclearexcept(FE_ALL_EXCEPT);
            try {
                percent(0, 0);
                QFAIL("0 of 0 gave a value");
            } catch (const EInvalidOp& e) {
                QCOMPARE(QString::fromStdString(e.Message()), QString("Invalid floating point operation"));
                QCOMPARE(QString(e.ClassName()), QString("EInvalidOp"));
            }
            try {
                percent(3, 0);
                QFAIL("3 of 0 gave a value");
            } catch (const EZeroDivide& e) {
                QCOMPARE(QString::fromStdString(e.Message()), QString("Floating point division by zero"));
            }
            // The throw must leave no status flag raised, and the next call must work as usual.
            QCOMPARE(std::fetestexcept(FE_ALL_EXCEPT), 0);
            QCOMPARE(percent(1, 8), 12);
        }
    }

    void percentLeavesFloatingPointStateAlone() {
        const int round = std::fegetround();
        std::fesetround(FE_UPWARD);
        std::feclearexcept(FE_ALL_EXCEPT);
        std::feraiseexcept(FE_OVERFLOW);
        // Where raising is done by an overflowing operation (arm64), inexact comes with it.
        const int raised = std::fetestexcept(FE_ALL_EXCEPT);
        QVERIFY(raised & FE_OVERFLOW);
        // 1 of 8 is an exact tie: an upward mode leaking into the rounding would give 13.
        QCOMPARE(HitPercent(1, 8), 12);
        QCOMPARE(engine::HitPercentExact(1, 8), 12);
        QCOMPARE(std::fegetround(), FE_UPWARD);
        // An inexact flag added by the calculation would show up here too, unless raising the
        // overflow had already set it.
        QCOMPARE(std::fetestexcept(FE_ALL_EXCEPT), raised);
        std::feclearexcept(FE_ALL_EXCEPT);
        std::fesetround(round);
    }

    // A thread that Windows starts has its x87 unit at double precision: 5750 of 10000 then
    // comes out as 57.4999... instead of the tie 57.5 that rounds to 58.
    void percentAtDoublePrecision() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
        std::uint16_t saved, word;
        __asm__ volatile("fnstcw %0" : "=m"(saved));
        // Bits 8 and 9 of the x87 control word select the precision, and 0x200 is double: a word
        // of 0x37F becomes 0x27F.
        const std::uint16_t doublePrecision = static_cast<std::uint16_t>((saved & ~0x300) | 0x200);
        __asm__ volatile("fldcw %0" : : "m"(doublePrecision));
        const int percent = engine::HitPercentExtended(5750, 10000);
        __asm__ volatile("fnstcw %0" : "=m"(word));
        // The saved word goes back before the comparisons, because a failing QCOMPARE leaves the
        // function and the thread would stay at double precision.
        __asm__ volatile("fldcw %0" : : "m"(saved));
        QCOMPARE(percent, 58);
        QCOMPARE(word, doublePrecision);  // and the caller's precision is back
#else
        QSKIP("no x87 unit");
#endif
    }

    // The integer method must give what the 64-bit significand gives, wherever both exist.
    void exactMethodMatchesExtended() {
        if (!engine::HasExtendedDouble()) QSKIP("no 64-bit significand on this platform");
        // Covers every pair with up to 3000 trials, about 4.5 million of them, zero hits and all
        // hits included.
        for (int t = 1; t <= 3000; ++t)
            for (int h = 0; h <= t; ++h)
                if (engine::HitPercentExact(h, t) != engine::HitPercentExtended(h, t))
                    QFAIL(qPrintable(QString("%1 of %2").arg(h).arg(t)));
        std::mt19937 rng(20261222);
        // Trials start at 1, as zero trials throw. Hits drawn from the whole range can exceed the
        // trials, which also tries percentages above 100.
        std::uniform_int_distribution<int> any(1, 2147483647);
        for (int i = 0; i < 1000000; ++i) {
            const int t = any(rng);
            // Half of the pairs as a run makes them (hits up to trials), half anywhere in range.
            const int h = (i & 1) ? std::uniform_int_distribution<int>(0, t)(rng) : any(rng);
            if (engine::HitPercentExact(h, t) != engine::HitPercentExtended(h, t))
                QFAIL(qPrintable(QString("%1 of %2").arg(h).arg(t)));
        }
    }
};

// Runs the tests without creating an application object, which they don't need. The moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestEngine)
#include "tst_engine.moc"
