// The generator's arithmetic, shared by the single draw and the fast count.
#pragma once

#include <cstdint>

namespace engine {

constexpr std::uint32_t kMultiplier = 134775813u;  // 0x08088405
constexpr std::uint32_t kIncrement = 1u;
constexpr std::uint64_t kSeedSpace = std::uint64_t(1) << 32;

constexpr std::uint32_t Step(std::uint32_t seed) { return seed * kMultiplier + kIncrement; }

// x -> a*x + c (mod 2^32): any number of generator steps is one such map.
struct Affine {
    std::uint32_t a = 1, c = 0;
    constexpr std::uint32_t Apply(std::uint32_t x) const { return a * x + c; }
    // This map, then `next`.
    constexpr Affine Then(Affine next) const { return {next.a * a, next.a * c + next.c}; }
};

// The map of `steps` generator steps, by repeated squaring.
constexpr Affine Jump(std::uint64_t steps) {
    Affine result, power{kMultiplier, kIncrement};
    for (; steps != 0; steps >>= 1, power = power.Then(power))
        if (steps & 1) result = result.Then(power);
    return result;
}

// The advanced seeds whose draw for n equals k: [low, low + width), width up to 2^32.
// r = floor(seed * n / 2^32) is k - 1 exactly when seed >= (k-1) * 2^32 / n and
// seed < k * 2^32 / n. n of 0 or less is read as unsigned, like the draw itself does.
struct Interval {
    std::uint32_t low = 0;
    std::uint64_t width = 0;
};
constexpr Interval HitInterval(std::int32_t n, std::int32_t k) {
    const auto m = static_cast<std::uint32_t>(n);
    const auto r = static_cast<std::uint32_t>(k) - 1u;                 // the r that gives draw k
    if (m == 0) return r == 0 ? Interval{0, kSeedSpace} : Interval{};  // every draw is 1
    if (r >= m) return {};
    // ceil(numerator * 2^32 / m) for numerator <= m < 2^32: numerator * 2^32 + m - 1 is at most
    // 2^64 - 2, so it needs no integer wider than 64 bits (32-bit x86 has none).
    const auto ceilDiv = [m](std::uint64_t numerator) -> std::uint64_t { return ((numerator << 32) + m - 1) / m; };
    const std::uint64_t low = ceilDiv(r), high = ceilDiv(std::uint64_t(r) + 1);
    return {static_cast<std::uint32_t>(low), high - low};
}

}  // namespace engine
