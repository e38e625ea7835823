// The counting kernels. A draw equals k exactly when the advanced seed falls in one fixed
// interval, so counting needs no multiply by n; and a linear congruential generator can jump
// ahead, so many interleaved lanes advance at once in vector registers. Each kernel is the same
// scheme fitted to one instruction set; the processor's best one is chosen once at start-up.
#include <array>

#include "Count.h"

#if defined(__x86_64__) || defined(__i386__)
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

// pmulld multiplies four 32-bit lanes at once.
constexpr int kSse41Lanes = 4, kSse41Chains = 8;
__attribute__((target("sse4.1"))) std::uint64_t Sse41Blocks(std::uint32_t* lanes, std::uint64_t blocks, Biased b) {
    return VectorBlocks<kSse41Lanes, kSse41Chains>(lanes, blocks, b);
}

constexpr std::array kKernels{
    Kernel{"avx2", &HasAvx2, &CountBy<kAvx2Lanes * kAvx2Chains, &Avx2Blocks>},
    Kernel{"sse4.1", &HasSse41, &CountBy<kSse41Lanes * kSse41Chains, &Sse41Blocks>},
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
