// The fast count. A draw equals k exactly when the advanced seed falls in one fixed interval,
// so counting needs no multiply by n; and a linear congruential generator can jump ahead, so
// many interleaved lanes advance at once in vector registers. The result and the seed left
// behind are exactly those of one DrawOutcome after another.
#include <cstddef>

#include "Engine.h"
#include "Generator.h"

namespace engine {
namespace {

constexpr int kLanes = 8;                         // 32-bit lanes of one 256-bit vector
constexpr int kVectors = 6;                       // independent chains: hides the multiply's latency and fits 16 registers
constexpr int kBlock = kLanes * kVectors;         // draws per pass of the loop
using Lanes = std::uint32_t __attribute__((vector_size(kLanes * sizeof(std::uint32_t))));

// Windows executables have no ifunc, which target_clones dispatches through; they get the
// default build of the kernel.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(_WIN32)
#define PROBLAB_DISPATCH __attribute__((target_clones("avx2", "default")))
#else
#define PROBLAB_DISPATCH
#endif

// Counts `blocks * kBlock` draws whose advanced seed lies in [low, low + width); `lanes`
// holds the next kBlock seeds in draw order and is left holding the ones after.
//
// The lanes hold z = (seed - low) ^ 2^31 instead of the seed: z is itself advanced by an
// affine map, and seed - low < width (unsigned) becomes z < width ^ 2^31 (signed), which is
// one instruction where vector units have no unsigned compare.
PROBLAB_DISPATCH
std::uint64_t CountBlocks(std::uint32_t* lanes, std::uint64_t blocks, std::uint32_t low, std::uint32_t width,
                          Affine jump) {
    constexpr std::uint32_t kBias = 0x80000000u;
    const std::uint32_t shift = low + kBias;  // z = seed - shift, mod 2^32
    // z' = a*(z + shift) + c - shift
    const std::uint32_t a = jump.a, c = jump.a * shift + jump.c - shift;
    const auto limit = static_cast<std::int32_t>(width ^ kBias);
    using Signed = std::int32_t __attribute__((vector_size(sizeof(Lanes))));

    Lanes z[kVectors];
    Signed hits[kVectors];
#pragma GCC unroll 16
    for (int v = 0; v < kVectors; ++v) {
        __builtin_memcpy(&z[v], lanes + v * kLanes, sizeof(Lanes));
        z[v] -= shift;
        hits[v] = Signed{};
    }
    for (std::uint64_t b = 0; b < blocks; ++b) {
#pragma GCC unroll 16
        for (int v = 0; v < kVectors; ++v) {
            hits[v] += reinterpret_cast<Signed>(z[v]) < limit;  // true is -1
            z[v] = z[v] * a + c;
        }
    }
    std::int64_t total = 0;
#pragma GCC unroll 16
    for (int v = 0; v < kVectors; ++v) {
        z[v] += shift;
        __builtin_memcpy(lanes + v * kLanes, &z[v], sizeof(Lanes));
        for (int l = 0; l < kLanes; ++l) total -= hits[v][l];
    }
    return static_cast<std::uint64_t>(total);
}

}  // namespace

std::int32_t CountDraws(std::int32_t n, std::int32_t k, std::int32_t trials) {
    if (trials <= 0) return 0;
    const auto count = static_cast<std::uint64_t>(trials);
    const Interval hit = HitInterval(n, k);
    std::uint32_t seed = Seed();

    if (hit.width == 0 || hit.width == kSeedSpace) {  // never or always: only the seed moves
        SetSeed(Jump(count).Apply(seed));
        return hit.width == 0 ? 0 : trials;
    }
    const auto width = static_cast<std::uint32_t>(hit.width);

    std::uint64_t hits = 0;
    const std::uint64_t blocks = count / kBlock;
    if (blocks > 0) {
        alignas(32) std::uint32_t lanes[kBlock];
        std::uint32_t x = seed;
        for (auto& lane : lanes) lane = x = Step(x);
        hits = CountBlocks(lanes, blocks, hit.low, width, Jump(kBlock));
        seed = Jump(blocks * kBlock).Apply(seed);
    }
    for (std::uint64_t i = blocks * kBlock; i < count; ++i) {
        seed = Step(seed);
        hits += static_cast<std::uint32_t>(seed - hit.low) < width;
    }
    SetSeed(seed);
    return static_cast<std::int32_t>(hits);
}

}  // namespace engine
