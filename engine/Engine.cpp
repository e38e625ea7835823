#include "Engine.h"

#include "Count.h"
#include "Generator.h"

namespace engine {
namespace {

std::uint32_t g_seed = 0;
Clock g_clock = SystemClock();

}  // namespace

std::uint32_t Seed() { return g_seed; }
void SetSeed(std::uint32_t seed) { g_seed = seed; }
void SetClock(Clock clock) { g_clock = clock; }

void SeedFromClock() {
    std::uint64_t count = 0;
    g_seed = g_clock.ReadCounter(&count) ? static_cast<std::uint32_t>(count) : g_clock.TickCount();
}

std::int32_t DrawOutcome(std::int32_t n) {
    g_seed = Step(g_seed);
    const std::uint32_t r = static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(g_seed) * static_cast<std::uint32_t>(n)) >> 32);
    return static_cast<std::int32_t>(r + 1u);
}

std::int32_t CountDrawsPlain(std::int32_t n, std::int32_t k, std::int32_t trials) {
    std::int32_t hits = 0;
    for (std::int32_t i = 0; i < trials; ++i)
        if (DrawOutcome(n) == k) ++hits;
    return hits;
}

// Seeded once per experiment, not before every draw: draws that read the clock one after
// another get nearly the same counter value, which would give long runs of equal outcomes
// and frequencies far from what a fair coin or die shows.
std::int32_t CountHits(std::int32_t n, std::int32_t k, std::int32_t trials) {
    if (trials <= 0) return 0;
    SeedFromClock();
    return CountDraws(n, k, trials);
}

std::int32_t CountHits(std::int32_t n, std::int32_t k, std::int32_t trials, const CountAside& aside) {
    if (trials < kThreadedBreakEven || !aside) return CountHits(n, k, trials);
    SeedFromClock();
    std::int32_t hits = 0;
    aside([&] { hits = CountDraws(n, k, trials); });
    return hits;
}

}  // namespace engine
