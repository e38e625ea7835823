// Draws, hit counts and percentages of the experiment engine.
#include <doctest/doctest.h>

#include <cfenv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "FakeClock.h"
#include "engine/Engine.h"
#include "runtime/SysUtils.h"

using engine::CountHits;
using engine::DrawOutcome;
using engine::HitPercent;

namespace {
// Every case may put a clock of its own in place; the real one is back after it.
struct RealClockAfter {
    ~RealClockAfter() { engine::SetClock(engine::SystemClock()); }
};
}  // namespace

// The first draw after seeding with counter reading c.
TEST_CASE_FIXTURE(RealClockAfter, "first draw after seeding") {
    struct Case {
        const char* name;
        std::uint64_t counter;
        std::uint32_t advanced;
        int coin, die;
    };
    const Case cases[] = {
        {"0", 0, 1u, 1, 1},
        {"15", 15, 2021637196u, 1, 3},
        {"16", 16, 2156413009u, 2, 4},
        {"31", 31, 4178050204u, 2, 6},
        {"32", 32, 17858721u, 1, 1},
        {"0xFFFFFFFF", 0xFFFFFFFFu, 4160191484u, 2, 6},
        // Only the low 32 bits of the counter seed the generator.
        {"high bits ignored", (std::uint64_t(0xABCD) << 32) | 16, 2156413009u, 2, 4},
    };
    for (const Case& c : cases) {
        INFO("counter ", c.name);
        FakeClock::Install(c.counter);
        engine::SeedFromClock();
        CHECK(DrawOutcome(2) == c.coin);
        CHECK(engine::Seed() == c.advanced);
        engine::SeedFromClock();
        CHECK(DrawOutcome(6) == c.die);
        // A whole experiment of one trial sees the same draw.
        CHECK(CountHits(6, c.die, 1) == 1);
        CHECK(CountHits(2, c.coin, 1) == 1);
    }
}

TEST_CASE_FIXTURE(RealClockAfter, "unusual outcome counts") {
    FakeClock::Install(16);
    engine::SeedFromClock();
    CHECK(DrawOutcome(-1) == -2138554287);
    for (std::uint32_t seed : {0u, 15u, 16u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        INFO("seed ", seed);
        engine::SetSeed(seed);
        CHECK(DrawOutcome(1) == 1);
        engine::SetSeed(seed);
        CHECK(DrawOutcome(0) == 1);
    }
    CHECK(CountHits(1, 1, 1000) == 1000);
    CHECK(CountHits(0, 1, 1000) == 1000);
}

TEST_CASE("draws stay in range") {
    engine::SetSeed(12345);
    for (int n : {2, 3, 6, 7, 100, 2147483647}) {
        for (int i = 0; i < 10000; ++i) {
            const int d = DrawOutcome(n);
            if (d < 1 || d > n) FAIL("n=", n, " d=", d);
        }
    }
}

TEST_CASE_FIXTURE(RealClockAfter, "no trials read no clock") {
    for (int trials : {0, -5, -2147483647 - 1}) {
        INFO("trials ", trials);
        FakeClock::Install(99);
        engine::SetSeed(777);
        CHECK(CountHits(2, 1, trials) == 0);
        CHECK(FakeClock::counterReads + FakeClock::tickReads == 0);
        CHECK(engine::Seed() == 777u);
    }
}

TEST_CASE_FIXTURE(RealClockAfter, "seeds once per experiment") {
    FakeClock::Install(1000, 1);
    const int hits = CountHits(6, 3, 10000);
    CHECK(FakeClock::counterReads == 1);
    CHECK(FakeClock::tickReads == 0);
    // The same draws as seeding by hand and drawing one at a time.
    engine::SetSeed(1000);
    int expected = 0;
    for (int i = 0; i < 10000; ++i) expected += DrawOutcome(6) == 3;
    CHECK(hits == expected);
    CHECK((hits > 1400 && hits < 1950));
}

TEST_CASE_FIXTURE(RealClockAfter, "a failed counter read uses the tick count") {
    FakeClock::Install(5);
    FakeClock::counterFails = true;
    FakeClock::ticks = 31;
    engine::SeedFromClock();
    CHECK(engine::Seed() == 31u);
    CHECK(CountHits(6, 6, 1) == 1);  // the table's draw for 31
    CHECK(FakeClock::counterReads == 2);
    CHECK(FakeClock::tickReads == 2);
}

TEST_CASE_FIXTURE(RealClockAfter, "an outcome outside the range never hits") {
    FakeClock::Install(42);
    CHECK(CountHits(2, 3, 100000) == 0);
    CHECK(CountHits(6, 0, 100000) == 0);
    CHECK(CountHits(6, 7, 100000) == 0);
    CHECK(CountHits(2, -1, 100000) == 0);
}

TEST_CASE("the real clock counts sensibly") {
    const int hits = CountHits(2, 1, 100000);
    INFO("hits ", hits);
    CHECK((hits > 48000 && hits < 52000));
}

TEST_CASE("percent") {
    struct Case {
        std::string name;
        int hits, trials, percent;
    };
    std::vector<Case> cases;
    const int sevenths[] = {0, 14, 29, 43, 57, 71, 86, 100};
    for (int h = 0; h <= 7; ++h) cases.push_back({std::to_string(h) + " of 7", h, 7, sevenths[h]});
    cases.insert(cases.end(), {
                                  {"tie 12.5 to even", 1, 8, 12},
                                  {"tie 37.5 to even", 3, 8, 38},
                                  {"tie 0.5 to even", 1, 200, 0},
                                  {"29.5 rounded quotient below", 59, 200, 29},
                                  {"2950 of 10000", 2950, 10000, 29},
                                  {"5450 of 10000, 64-bit tie", 5450, 10000, 54},
                                  {"5750 of 10000, 64-bit tie", 5750, 10000, 58},
                                  {"half", 5000, 10000, 50},
                                  {"zero over negative", 0, -5, 0},
                                  {"all of many", 2147483647, 2147483647, 100},
                                  {"one of many", 1, 2147483647, 0},
                                  {"negative hits", -3, 8, -38},
                                  {"both negative", -1, -8, 12},
                                  {"above 32 bits keeps low bits", 2147483647, 1, int(std::uint32_t(214748364700ull))},
                              });
    for (const Case& c : cases) {
        INFO(c.name);
        CHECK(HitPercent(c.hits, c.trials) == c.percent);
        CHECK(engine::HitPercentExact(c.hits, c.trials) == c.percent);
        if (engine::HasExtendedDouble()) CHECK(engine::HitPercentExtended(c.hits, c.trials) == c.percent);
    }
}

TEST_CASE("percent of no trials fails") {
    for (auto* percent : {&HitPercent, &engine::HitPercentExact}) {
        std::feclearexcept(FE_ALL_EXCEPT);
        try {
            percent(0, 0);
            FAIL_CHECK("0 of 0 gave a value");
        } catch (const EInvalidOp& e) {
            CHECK(e.Message() == "Invalid floating point operation");
            CHECK(std::string(e.ClassName()) == "EInvalidOp");
        }
        try {
            percent(3, 0);
            FAIL_CHECK("3 of 0 gave a value");
        } catch (const EZeroDivide& e) {
            CHECK(e.Message() == "Floating point division by zero");
        }
        CHECK(std::fetestexcept(FE_ALL_EXCEPT) == 0);
        CHECK(percent(1, 8) == 12);
    }
}

TEST_CASE("percent leaves the floating-point state alone") {
    const int round = std::fegetround();
    std::fesetround(FE_UPWARD);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_OVERFLOW);
    // Where raising is done by an overflowing operation (arm64), inexact comes with it.
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    REQUIRE((raised & FE_OVERFLOW) != 0);
    // 1 of 8 is an exact tie: an upward mode leaking into the rounding would give 13.
    const int percent = HitPercent(1, 8), exact = engine::HitPercentExact(1, 8);
    const int roundAfter = std::fegetround(), raisedAfter = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(round);
    CHECK(percent == 12);
    CHECK(exact == 12);
    CHECK(roundAfter == FE_UPWARD);
    CHECK(raisedAfter == raised);
}

// A thread that Windows starts has its x87 unit at double precision: 5750 of 10000 then
// comes out as 57.4999... instead of the tie 57.5 that rounds to 58.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
TEST_CASE("percent at the x87 unit's double precision") {
    std::uint16_t saved, word;
    __asm__ volatile("fnstcw %0" : "=m"(saved));
    const std::uint16_t doublePrecision = static_cast<std::uint16_t>((saved & ~0x300) | 0x200);
    __asm__ volatile("fldcw %0" : : "m"(doublePrecision));
    const int percent = engine::HitPercentExtended(5750, 10000);
    __asm__ volatile("fnstcw %0" : "=m"(word));
    __asm__ volatile("fldcw %0" : : "m"(saved));
    CHECK(percent == 58);
    CHECK(word == doublePrecision);  // and the caller's precision is back
}
#endif

// The integer method must give what the 64-bit significand gives, wherever both exist.
TEST_CASE("the exact method matches the extended one" * doctest::skip(!engine::HasExtendedDouble())) {
    const auto same = [](int h, int t) {
        if (engine::HitPercentExact(h, t) != engine::HitPercentExtended(h, t)) FAIL(h, " of ", t);
    };
    for (int t = 1; t <= 3000; ++t)
        for (int h = 0; h <= t; ++h) same(h, t);
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<int> any(1, 2147483647);
    for (int i = 0; i < 1000000; ++i) {
        const int t = any(rng);
        // Half of the pairs as a run makes them (hits up to trials), half anywhere in range.
        const int h = (i & 1) ? std::uniform_int_distribution<int>(0, t)(rng) : any(rng);
        same(h, t);
    }
}
