// The counting kernels. A draw equals k exactly when the advanced seed falls in one fixed
// interval, so counting needs no multiply by n; and a linear congruential generator can jump
// ahead, so many interleaved lanes advance at once in vector registers. Each kernel is the same
// scheme fitted to one instruction set; the processor's best one is chosen once at start-up.
#include <array>

#include "Count.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#define PROBLAB_X86 1
#endif

namespace engine {
namespace {

constexpr std::uint32_t kBias = 0x80000000u;

// The lanes hold z = (seed - low) ^ 2^31 instead of the seed: z is itself advanced by an affine
// map, and seed - low < width (unsigned) becomes z < width ^ 2^31 (signed), which is one
// instruction where vector units have no unsigned compare.
struct Biased {
    std::uint32_t shift;  // z = seed - shift, mod 2^32
    std::uint32_t a, c;   // z' = a*z + c
    std::int32_t limit;   // a hit is z < limit
};
Biased Bias(std::uint32_t low, std::uint32_t width, Affine jump) {
    const std::uint32_t shift = low + kBias;
    // z' = a*(z + shift) + c - shift
    return {shift, jump.a, jump.a * shift + jump.c - shift, static_cast<std::int32_t>(width ^ kBias)};
}

// Compiler vectors of 4 and 8 lanes (a vector size that depends on a template argument is not
// kept by the compiler).
template <int kLanes>
struct VectorOf;
template <>
struct VectorOf<4> {
    typedef std::uint32_t Lanes __attribute__((vector_size(16)));
    typedef std::int32_t Signed __attribute__((vector_size(16)));
};
template <>
struct VectorOf<8> {
    typedef std::uint32_t Lanes __attribute__((vector_size(32)));
    typedef std::int32_t Signed __attribute__((vector_size(32)));
};

// Counts `blocks` blocks of kLanes * kChains draws with compiler vectors; `lanes` holds the
// next block's seeds in draw order and is left holding those of the block after. Instantiated
// into each kernel so that it compiles for that kernel's instruction set. Two accumulators are
// enough to keep up with the chains and leave registers for them; a lane of one gains at most
// kChains / 2 a block, far from overflowing over 2^31 draws.
template <int kLanes, int kChains>
[[gnu::always_inline]] inline std::uint64_t VectorBlocks(std::uint32_t* lanes, std::uint64_t blocks, Biased b) {
    using Lanes = typename VectorOf<kLanes>::Lanes;
    using Signed = typename VectorOf<kLanes>::Signed;
    Lanes z[kChains];
    Signed hits[2] = {};
#pragma GCC unroll 16
    for (int v = 0; v < kChains; ++v) {
        __builtin_memcpy(&z[v], lanes + v * kLanes, sizeof(Lanes));
        z[v] -= b.shift;
    }
    for (std::uint64_t i = 0; i < blocks; ++i) {
#pragma GCC unroll 16
        for (int v = 0; v < kChains; ++v) {
            hits[v & 1] += reinterpret_cast<Signed>(z[v]) < b.limit;  // true is -1
            z[v] = z[v] * b.a + b.c;
        }
    }
    std::int64_t total = 0;
#pragma GCC unroll 16
    for (int v = 0; v < kChains; ++v) {
        z[v] += b.shift;
        __builtin_memcpy(lanes + v * kLanes, &z[v], sizeof(Lanes));
    }
    for (int l = 0; l < kLanes; ++l) total -= hits[0][l] + hits[1][l];
    return static_cast<std::uint64_t>(total);
}

// The whole count around a block loop: the first block's seeds, the blocks, and the last
// 1 to kBlock draws straight from the lanes, so the seed left behind is the kernel's own.
template <int kBlock, std::uint64_t (*kBlocks)(std::uint32_t*, std::uint64_t, Biased)>
Tally CountBy(std::uint32_t seed, std::uint64_t draws, std::uint32_t low, std::uint32_t width) {
    if (draws == 0) return {0, seed};
    std::uint32_t lanes[kBlock];
    for (auto& lane : lanes) lane = seed = Step(seed);
    const std::uint64_t blocks = (draws - 1) / kBlock;
    Tally tally;
    if (blocks > 0) tally.hits = kBlocks(lanes, blocks, Bias(low, width, Jump(kBlock)));
    const auto rest = static_cast<int>(draws - blocks * kBlock);
    for (int i = 0; i < rest; ++i) tally.hits += static_cast<std::uint32_t>(lanes[i] - low) < width;
    tally.seed = lanes[rest - 1];
    return tally;
}

bool Always() { return true; }

// Compiler vectors of 128 bits for whatever the target has: NEON on arm64; on x86-64 the
// baseline SSE2, where the compiler makes the lane multiply out of pmuludq and shuffles.
constexpr int kGenericLanes = 4, kGenericChains = 8;
std::uint64_t GenericBlocks(std::uint32_t* lanes, std::uint64_t blocks, Biased b) {
    return VectorBlocks<kGenericLanes, kGenericChains>(lanes, blocks, b);
}

#ifdef PROBLAB_X86
bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
bool HasSse41() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1");
}

// 8 lanes x 6 chains: hides the multiply's latency and fits the 16 ymm registers.
constexpr int kAvx2Lanes = 8, kAvx2Chains = 6;
__attribute__((target("avx2"))) std::uint64_t Avx2Blocks(std::uint32_t* lanes, std::uint64_t blocks, Biased b) {
    return VectorBlocks<kAvx2Lanes, kAvx2Chains>(lanes, blocks, b);
}

// pmulld multiplies four 32-bit lanes at once; 10 chains fill the 16 xmm registers.
constexpr int kSse41Lanes = 4, kSse41Chains = 10;
__attribute__((target("sse4.1"))) std::uint64_t Sse41Blocks(std::uint32_t* lanes, std::uint64_t blocks, Biased b) {
    return VectorBlocks<kSse41Lanes, kSse41Chains>(lanes, blocks, b);
}

// SSE2 has no 32-bit lane multiply, and building one from pmuludq and shuffles costs more
// than the rest of the loop. But the generator jumped by 2^14 steps has a multiplier of the
// form 1 + 2^16 * m: a 32-bit product with it is z + (the low 16 bits of m * z) << 16, and
// those bits are what the 16-bit lane multiply pmullw gives. So each lane follows the draws
// 2^14 apart: a group of 32 lanes counts draws r, r + 2^14, r + 2 * 2^14, ... for 32
// consecutive r, and the groups go through all r. What is left over, and counts too short for
// the groups to pay, go to the compiler-vector kernel.
constexpr int kStrideLog = 14;
constexpr std::uint64_t kStride = std::uint64_t(1) << kStrideLog;
constexpr int kGroupVectors = 8, kGroupLanes = kGroupVectors * 4;
constexpr std::uint64_t kMinRows = 16;  // below this the groups' set-up outweighs them
static_assert((Jump(kStride).a & 0xFFFFu) == 1, "the jumped multiplier must be 1 + 2^16 * m");

Tally CountSse2(std::uint32_t seed, std::uint64_t draws, std::uint32_t low, std::uint32_t width) {
    constexpr auto Generic = &CountBy<kGenericLanes * kGenericChains, &GenericBlocks>;
    const std::uint64_t rows = draws == 0 ? 0 : (draws - 1) / kStride;  // at least one draw left over
    if (rows < kMinRows) return Generic(seed, draws, low, width);

    const Biased b = Bias(low, width, Jump(kStride));
    const __m128i m = _mm_set1_epi32(static_cast<int>((b.a >> 16) & 0xFFFFu));
    const __m128i c = _mm_set1_epi32(static_cast<int>(b.c));
    const __m128i missAbove = _mm_set1_epi32(b.limit - 1);  // limit is above INT32_MIN: width > 0
    const Affine nextGroup = Jump(kGroupLanes);
    // The group's lanes: the seeds of draws r + 1 for its 32 values of r, in draw order.
    alignas(16) std::uint32_t lanes[kGroupLanes];
    std::uint32_t x = seed;
    for (auto& lane : lanes) lane = (x = Step(x)) - b.shift;
    __m128i misses = _mm_setzero_si128();
    for (std::uint64_t group = 0; group < kStride / kGroupLanes; ++group) {
        __m128i z[kGroupVectors];
#pragma GCC unroll 8
        for (int v = 0; v < kGroupVectors; ++v) z[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 4 * v));
        for (std::uint64_t row = 0; row < rows; ++row) {
#pragma GCC unroll 8
            for (int v = 0; v < kGroupVectors; ++v) {
                misses = _mm_sub_epi32(misses, _mm_cmpgt_epi32(z[v], missAbove));
                z[v] = _mm_add_epi32(_mm_add_epi32(z[v], c), _mm_slli_epi32(_mm_mullo_epi16(z[v], m), 16));
            }
        }
        // Biased lanes jump like seeds do, with the biased increment.
        const Affine biasedNext{nextGroup.a, nextGroup.a * b.shift + nextGroup.c - b.shift};
        for (auto& lane : lanes) lane = biasedNext.Apply(lane);
    }
    alignas(16) std::uint32_t sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), misses);
    const std::uint64_t counted = rows * kStride;
    const std::uint64_t missed = std::uint64_t(sums[0]) + sums[1] + sums[2] + sums[3];
    const Tally rest = Generic(Jump(counted).Apply(seed), draws - counted, low, width);
    return {counted - missed + rest.hits, rest.seed};
}

constexpr std::array kKernels{
    Kernel{"avx2", &HasAvx2, &CountBy<kAvx2Lanes * kAvx2Chains, &Avx2Blocks>},
    Kernel{"sse4.1", &HasSse41, &CountBy<kSse41Lanes * kSse41Chains, &Sse41Blocks>},
    Kernel{"sse2", &Always, &CountSse2},
    Kernel{"generic", &Always, &CountBy<kGenericLanes * kGenericChains, &GenericBlocks>},
};
#else
constexpr std::array kKernels{
    Kernel{"generic", &Always, &CountBy<kGenericLanes * kGenericChains, &GenericBlocks>},
};
#endif

const Kernel& Choose() {
    for (const Kernel& kernel : kKernels)
        if (kernel.Supported()) return kernel;
    return kKernels.back();
}
const Kernel& g_chosen = Choose();

}  // namespace

std::span<const Kernel> Kernels() { return kKernels; }
const Kernel& ChosenKernel() { return g_chosen; }

}  // namespace engine
