// The experiment engine: a clock-seeded linear congruential generator, hit counts and whole
// percentages. Numbers only; it knows nothing of windows or texts.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

namespace engine {

// The generator's whole state. Every experiment overwrites it from the clock before drawing.
std::uint32_t Seed();
void SetSeed(std::uint32_t seed);

// Where the seed comes from. ReadCounter returns false when the high-resolution counter
// cannot be read; the millisecond tick count then takes its place.
struct Clock {
    bool (*ReadCounter)(std::uint64_t* count);
    std::uint32_t (*TickCount)();
};
Clock SystemClock();
// Tests put a clock of their own here; SetClock(SystemClock()) restores the real one.
void SetClock(Clock clock);
// seed := the counter's low 32 bits, or the tick count when the counter fails.
void SeedFromClock();

// One draw from the current seed: the seed advances one step and the result is an outcome
// from 1 to n (for n of 1 or more; n is read as unsigned 32-bit otherwise).
std::int32_t DrawOutcome(std::int32_t n);

// Number of draws out of `trials` that equal k. Seeds from the clock once, at the start, when
// trials is positive; with 0 or fewer trials it draws nothing and reads no clock.
std::int32_t CountHits(std::int32_t n, std::int32_t k, std::int32_t trials);
// Where a long count may go: called with the count, it runs it (on another thread, while the
// caller's thread does other work) and returns once the count is done.
using CountAside = std::function<void(const std::function<void()>& count)>;
// CountHits, with a count of kThreadedBreakEven draws or more run by `aside`; shorter ones are
// counted on the calling thread, as CountHits counts them.
std::int32_t CountHits(std::int32_t n, std::int32_t k, std::int32_t trials, const CountAside& aside);

// The draws of CountHits without the seeding: `trials` draws from the current seed, leaving
// the seed where that many single draws leave it. Counted by the processor's best kernel, and
// from kThreadedBreakEven draws up split over worker threads while the caller waits
// (Count.h).
std::int32_t CountDraws(std::int32_t n, std::int32_t k, std::int32_t trials);
// The same, one DrawOutcome after another: the reference the fast count is held to.
std::int32_t CountDrawsPlain(std::int32_t n, std::int32_t k, std::int32_t trials);

// hits/trials*100 with the quotient and the product each rounded to a 64-bit significand and
// the result rounded to a whole number, every rounding to nearest with ties to even.
// 0 over 0 throws EInvalidOp, other hits over 0 throw EZeroDivide.
std::int32_t HitPercent(std::int32_t hits, std::int32_t trials);
// The two ways of doing those roundings; HitPercent picks the one this platform supports.
std::int32_t HitPercentExact(std::int32_t hits, std::int32_t trials);
constexpr bool HasExtendedDouble() { return std::numeric_limits<long double>::digits == 64; }
std::int32_t HitPercentExtended(std::int32_t hits, std::int32_t trials);

}  // namespace engine
