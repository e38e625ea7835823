// The frequencies a student sees must behave like those of a fair coin or die: short
// experiments spread as the binomial law says, long ones settle as tightly as it says.
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Engine.h"

namespace {

// Clock readings at unrelated moments, fixed so that the test always sees the same draws.
std::uint64_t g_state = 0x9E3779B97F4A7C15ull;
bool SplitMixCounter(std::uint64_t* count) {
    std::uint64_t z = (g_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    *count = z ^ (z >> 31);
    return true;
}
std::uint32_t NoTicks() { return 0; }

double Binomial(int n, int k, double p) {
    return std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0)) * std::pow(p, k) *
           std::pow(1 - p, n - k);
}

// Every case draws from the fixed readings above and leaves the real clock behind.
struct FixedReadings {
    FixedReadings() { engine::SetClock({&SplitMixCounter, &NoTicks}); }
    ~FixedReadings() { engine::SetClock(engine::SystemClock()); }
};

}  // namespace

TEST_CASE_FIXTURE(FixedReadings, "short experiments spread binomially") {
    struct Case {
        const char* name;
        int outcomes, counted;
        int bins;         // counts of `bins - 1` and more share the last bin
        double critical;  // chi-square at p = 0.001 for bins - 1 degrees of freedom
    };
    const Case cases[] = {
        {"coin, heads", 2, 1, 8, 24.322},
        {"coin, tails", 2, 2, 8, 24.322},
        {"die, sixes", 6, 6, 6, 20.515},
        {"die, ones", 6, 1, 6, 20.515},
    };
    for (const Case& c : cases) {
        constexpr int kExperiments = 20000, kTrials = 7;
        std::vector<int> seen(c.bins, 0);
        for (int e = 0; e < kExperiments; ++e)
            ++seen[std::min(engine::CountHits(c.outcomes, c.counted, kTrials), c.bins - 1)];
        double chi2 = 0, tail = 1;
        for (int b = 0; b < c.bins; ++b) {
            double p = 0;
            if (b < c.bins - 1) {
                p = Binomial(kTrials, b, 1.0 / c.outcomes);
                tail -= p;
            } else {
                p = tail;
            }
            const double expected = p * kExperiments;
            chi2 += (seen[b] - expected) * (seen[b] - expected) / expected;
        }
        MESSAGE(c.name, ": chi-square ", chi2, " over ", c.bins, " bins (critical ", c.critical, ")");
        CHECK(chi2 < c.critical);
    }
}

TEST_CASE_FIXTURE(FixedReadings, "long experiments settle binomially") {
    constexpr int kExperiments = 1000, kTrials = 10000;
    double sum = 0, sumSquares = 0;
    for (int e = 0; e < kExperiments; ++e) {
        const double percent = 100.0 * engine::CountHits(6, 4, kTrials) / kTrials;
        sum += percent;
        sumSquares += percent * percent;
    }
    const double mean = sum / kExperiments;
    const double sd = std::sqrt((sumSquares - kExperiments * mean * mean) / (kExperiments - 1));
    const double binomialSd = 100.0 * std::sqrt((1.0 / 6) * (5.0 / 6) / kTrials);  // 0.373
    MESSAGE("mean ", mean, "%, standard deviation ", sd, " (binomial ", binomialSd, ")");
    CHECK(std::abs(mean - 100.0 / 6) < 0.1);
    CHECK(std::abs(sd - binomialSd) < 0.1 * binomialSd);
}
