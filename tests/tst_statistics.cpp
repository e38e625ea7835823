// The frequencies a student sees must behave like those of a fair coin or die: short
// experiments spread as the binomial law says, long ones settle as tightly as it says.
#include <QtTest>

#include <cmath>
#include <vector>

#include "engine/Engine.h"

namespace {

// Clock readings at unrelated moments, fixed so that the test always sees the same draws.
std::uint64_t g_state = 0x9E3779B97F4A7C15ull;
bool SplitMixCounter(std::uint64_t* count) {
    // The state advances on each reading and is never reset between tests or rows, so the draws a
    // row sees depend on how many readings were taken before it.
    std::uint64_t z = (g_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    *count = z ^ (z >> 31);
    return true;
}
// A constant tick leaves the counter as the only clock input that varies.
std::uint32_t NoTicks() { return 0; }

double Binomial(int n, int k, double p) {
    // Factorials are taken as logarithms, since lgamma(n + 1) is ln n!, which keeps large n from
    // overflowing. Binomial(7, 0, 0.5) gives 1/128.
    return std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0)) *
           std::pow(p, k) * std::pow(1 - p, n - k);
}

}  // namespace

class TestStatistics : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after every data row, even one that failed, so the fixed clock never
    // outlives its test.
    void cleanup() { engine::SetClock(engine::SystemClock()); }

    void shortExperimentsSpreadBinomially_data() {
        QTest::addColumn<int>("outcomes");
        QTest::addColumn<int>("counted");
        QTest::addColumn<int>("bins");          // counts of `bins - 1` and more share the last bin
        QTest::addColumn<double>("critical");   // chi-square at p = 0.001 for bins - 1 degrees of freedom
        QTest::newRow("coin, heads") << 2 << 1 << 8 << 24.322;
        QTest::newRow("coin, tails") << 2 << 2 << 8 << 24.322;
        // With 7 trials, 5, 6 and 7 hits share the last bin, which expects about 40 of 20000
        // experiments; 6 hits alone would expect about 2.5, too few for chi-square. A change to
        // kTrials or bins needs a new critical value or a fresh look at this.
        QTest::newRow("die, sixes") << 6 << 6 << 6 << 20.515;
        QTest::newRow("die, ones") << 6 << 1 << 6 << 20.515;
    }
    void shortExperimentsSpreadBinomially() {
        QFETCH(int, outcomes);
        QFETCH(int, counted);
        QFETCH(int, bins);
        QFETCH(double, critical);
        engine::SetClock({&SplitMixCounter, &NoTicks});
        constexpr int kExperiments = 20000, kTrials = 7;
        std::vector<int> seen(bins, 0);
        for (int e = 0; e < kExperiments; ++e)
            ++seen[std::min(engine::CountHits(outcomes, counted, kTrials), bins - 1)];
        double chi2 = 0, tail = 1;
        for (int b = 0; b < bins; ++b) {
            double p = 0;
            if (b < bins - 1) {
                p = Binomial(kTrials, b, 1.0 / outcomes);
                tail -= p;
            } else {
                // What the earlier bins left over, so the probabilities sum to 1 as the test
                // requires.
                p = tail;
            }
            const double expected = p * kExperiments;
            chi2 += (seen[b] - expected) * (seen[b] - expected) / expected;
        }
        qInfo("chi-square %.2f over %d bins (critical %.3f)", chi2, bins, critical);
        QVERIFY2(chi2 < critical, qPrintable(QString::number(chi2)));
    }

    void longExperimentsSettleBinomially() {
        engine::SetClock({&SplitMixCounter, &NoTicks});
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
        qInfo("mean %.3f%%, standard deviation %.4f (binomial %.4f)", mean, sd, binomialSd);
        // The mean of 1000 experiments has a standard error near 0.373 / sqrt(1000) = 0.012, so
        // 0.1 is over eight of them.
        QVERIFY(std::abs(mean - 100.0 / 6) < 0.1);
        // The relative error of sd is about 1 / sqrt(2 * 999) = 2.2%, so 10% allows over four
        // standard errors.
        QVERIFY2(std::abs(sd - binomialSd) < 0.1 * binomialSd, qPrintable(QString::number(sd)));
    }
};

QTEST_APPLESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
