// The counting kernels. A draw equals k exactly when the advanced seed falls in one fixed
// interval, so counting needs no multiply by n; and a linear congruential generator can jump
// ahead, so many interleaved lanes advance at once in vector registers. Each kernel is the same
// scheme fitted to one instruction set; the processor's best one is chosen once at start-up.
//
// Two loops make a kernel. A long count is read as the table of Count.h, kColumns draws a row:
// the generator jumped by 2^15 steps is z -> a*z + c with a - 1 divisible by 2^17 and c by 2^15,
// so the step down a column, d = (a - 1) * z + c, changes by (a - 1) * d = (a - 1)^2 * z +
// (a - 1) * c, which is 0 mod 2^32: each column is an arithmetic progression, and a row of
// lanes advances by one vector addition, with no multiply. Counts of fewer rows than pay for
// that, and what is left below the last whole row, go through the lanes of consecutive draws,
// which a vector multiply advances.
#include <array>
#include <cstdlib>

#include "Count.h"

#if defined(__x86_64__)
#include <cpuid.h>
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

static_assert(((Jump(kColumns).a - 1) & 0x1FFFFu) == 0 && (Jump(kColumns).c & (kColumns - 1)) == 0,
              "a column of the table must be an arithmetic progression");

// Compiler vectors of 4, 8 and 16 lanes (a vector size that depends on a template argument is
// not kept by the compiler).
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
template <>
struct VectorOf<16> {
    typedef std::uint32_t Lanes __attribute__((vector_size(64)));
    typedef std::int32_t Signed __attribute__((vector_size(64)));
};

// Adds each lane's hit to `hits` as -1: the compare's true. AVX-512 compares into a mask, and
// a masked add takes the place of turning the mask into a vector and adding that.
template <int kLanes>
[[gnu::always_inline]] inline void AddHits(typename VectorOf<kLanes>::Signed& hits, typename VectorOf<kLanes>::Lanes z,
                                           std::int32_t limit) {
    using Signed = typename VectorOf<kLanes>::Signed;
    if constexpr (kLanes == 16)
        hits = reinterpret_cast<Signed>(z) < limit ? hits - 1 : hits;
    else
        hits += reinterpret_cast<Signed>(z) < limit;
}

template <int kLanes>
std::uint64_t Negated(typename VectorOf<kLanes>::Signed a, typename VectorOf<kLanes>::Signed b) {
    std::int64_t total = 0;
    for (int l = 0; l < kLanes; ++l) total -= std::int64_t(a[l]) + b[l];
    return static_cast<std::uint64_t>(total);
}

// Counts `blocks` blocks of kLanes * kChains consecutive draws with compiler vectors; `lanes`
// holds the next block's seeds in draw order and is left holding those of the block after.
// Instantiated into each kernel so that it compiles for that kernel's instruction set. Two
// accumulators are enough to keep up with the chains and leave registers for them; a lane of
// one gains at most kChains / 2 a block, far from overflowing over 2^31 draws.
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
            AddHits<kLanes>(hits[v & 1], z[v], b.limit);
            z[v] = z[v] * b.a + b.c;
        }
    }
#pragma GCC unroll 16
    for (int v = 0; v < kChains; ++v) {
        z[v] += b.shift;
        __builtin_memcpy(lanes + v * kLanes, &z[v], sizeof(Lanes));
    }
    return Negated<kLanes>(hits[0], hits[1]);
}

// Counts a block of the table, `columns` wide (a multiple of kLanes * kVectors) and `rows`
// high, whose first draw comes after `seed`: kVectors vectors of neighbouring columns at a
// time go down all the rows, each lane adding its column's step. The hits go into one
// accumulator a vector (kVectors is 4), which measured 10-15% faster than two on the Zen 5
// below, for every kernel; a lane of one gains at most one hit a row in each group of columns,
// which stays far below 2^31 for any block of the table.
template <int kLanes, int kVectors>
[[gnu::always_inline]] inline std::uint64_t ColumnBlocks(std::uint32_t seed, std::uint32_t columns, std::uint64_t rows,
                                                         std::uint32_t low, std::uint32_t width) {
    using Lanes = typename VectorOf<kLanes>::Lanes;
    using Signed = typename VectorOf<kLanes>::Signed;
    constexpr int kGroup = kLanes * kVectors;
    static_assert(kColumnAlign % kGroup == 0 && kVectors == 4);
    const Biased down = Bias(low, width, Jump(kColumns));
    const Biased right = Bias(low, width, Jump(kGroup));
    Lanes top[kVectors];  // the first row of the current group of columns
    {
        std::uint32_t first[kGroup];
        std::uint32_t x = seed;
        for (auto& lane : first) lane = (x = Step(x)) - down.shift;
        __builtin_memcpy(top, first, sizeof top);
    }
    Signed hits[kVectors] = {};
    for (std::uint32_t group = 0; group < columns / kGroup; ++group) {
        Lanes z[kVectors], step[kVectors];
#pragma GCC unroll 16
        for (int v = 0; v < kVectors; ++v) {
            z[v] = top[v];
            step[v] = top[v] * (down.a - 1) + down.c;
            top[v] = top[v] * right.a + right.c;
        }
        for (std::uint64_t row = 0; row < rows; ++row) {
#pragma GCC unroll 16
            for (int v = 0; v < kVectors; ++v) {
                AddHits<kLanes>(hits[v], z[v], down.limit);
                z[v] += step[v];
            }
        }
    }
    return Negated<kLanes>(hits[0] + hits[2], hits[1] + hits[3]);
}

// The whole count: the whole rows of the table by the column loop when there are at least
// kMinRows of them (below that, working out each column's step costs more than the column loop
// saves), then the draws left over: the first block's seeds, the blocks, and the last 1 to
// kBlock draws straight from the lanes.
template <int kBlock, std::uint64_t (*kBlocks)(std::uint32_t*, std::uint64_t, Biased),
          std::uint64_t (*kColumnsFn)(std::uint32_t, std::uint32_t, std::uint64_t, std::uint32_t, std::uint32_t),
          std::uint64_t kMinRows>
Tally CountBy(std::uint32_t seed, std::uint64_t draws, std::uint32_t low, std::uint32_t width) {
    Tally tally{0, seed};
    if (const std::uint64_t rows = draws >> kColumnsLog; rows >= kMinRows) {
        tally.hits = kColumnsFn(seed, kColumns, rows, low, width);
        draws -= rows << kColumnsLog;
        seed = Jump(rows << kColumnsLog).Apply(seed);
        tally.seed = seed;
    }
    if (draws == 0) return tally;
    std::uint32_t lanes[kBlock];
    for (auto& lane : lanes) lane = seed = Step(seed);
    const std::uint64_t blocks = (draws - 1) / kBlock;
    if (blocks > 0) tally.hits += kBlocks(lanes, blocks, Bias(low, width, Jump(kBlock)));
    const auto rest = static_cast<int>(draws - blocks * kBlock);
    for (int i = 0; i < rest; ++i) tally.hits += static_cast<std::uint32_t>(lanes[i] - low) < width;
    tally.seed = lanes[rest - 1];
    return tally;
}

#ifdef PROBLAB_X86
// Whether the system saves the registers of `state` (bits of XCR0) when it switches threads:
// a processor can have AVX-512 under a system that keeps only the ymm registers.
bool SystemSaves(std::uint32_t state) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
    std::uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & state) == state;
}
constexpr std::uint32_t kYmmState = 0x06;  // xmm, upper ymm
constexpr std::uint32_t kZmmState = 0xE6;  // and the masks, upper zmm 0-15, zmm 16-31

// Legacy SSE instructions run about four times slower on the Zen 5 below while the upper halves
// of ymm0-15 hold something (2^31 draws by the generic kernel: 590 ms instead of 145), and the
// count's threads may start that way: a new thread takes its creator's registers, and the
// GUI thread runs library code that leaves them so. The SSE kernels clear them first.
bool HasAvx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") && SystemSaves(kYmmState);
}
const bool g_hasAvx = HasAvx();
void ClearUpperHalves() {
    if (g_hasAvx) __asm__ volatile("vzeroupper");
}
#else
void ClearUpperHalves() {}
#endif

bool Always() { return true; }

// Compiler vectors of 128 bits for whatever the target has: NEON on arm64; on x86-64 the
// baseline SSE2, where the compiler makes the lane multiply of the consecutive lanes out of
// pmuludq and shuffles (the column loop needs none). The column loop is that of SSE4.1 below,
// as fast (17 G draws/s on one Zen 5 core), so SSE2 needs no kernel of its own; the consecutive
// lanes, about 10 operations per 4 draws with the made-up multiply, reach 5.7 G draws/s.
constexpr int kGenericLanes = 4, kGenericChains = 8, kGenericVectors = 4;
constexpr std::uint64_t kGenericMinRows = 5;
std::uint64_t GenericBlocks(std::uint32_t* lanes, std::uint64_t blocks, Biased b) {
    ClearUpperHalves();
    return VectorBlocks<kGenericLanes, kGenericChains>(lanes, blocks, b);
}
std::uint64_t GenericColumns(std::uint32_t seed, std::uint32_t columns, std::uint64_t rows, std::uint32_t low,
                             std::uint32_t width) {
    ClearUpperHalves();
    return ColumnBlocks<kGenericLanes, kGenericVectors>(seed, columns, rows, low, width);
}

#ifdef PROBLAB_X86
bool HasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && SystemSaves(kZmmState);
}
bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && SystemSaves(kYmmState);
}
bool HasSse41() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1");
}

// What bounds the loops. Per vector of the column loop: a compare, an add into the hits and the
// column's step, each chain one add long; per vector of the consecutive lanes: a multiply, an
// add, a compare and an add, the multiply's latency hidden by the chains (kChains).
// Measured on the 15-core AMD EPYC of family 26 model 2 (Zen 5, at about 3.6 GHz): vpaddd and
// vpcmpgtd ymm and zmm 4 a cycle, latency 1; vpcmpd into a mask about 2 a cycle, a masked
// vpaddd about 2.5; vpmulld ymm and zmm 2 a cycle.
// - AVX2 columns: 3 operations per 8 draws on the four vector pipes, at most 10.7 draws a
//   cycle; 33 G draws/s on one core, 9.2 a cycle. (Zen 2's three pipes: at most 8 a cycle.)
// - AVX-512 columns: 2 of the 3 operations per 16 draws (compare into a mask, masked add) go to
//   the two pipes that take masks, at most 16 draws a cycle; 58-63 G draws/s, 16-17 a cycle,
//   1.8-1.9 times the AVX2 columns.
// - AVX2 consecutive lanes: 4 operations per 8 draws, the pipes bound it at 8 draws a cycle
//   and the multiplies (2 a cycle, latency 3-4) at 16; 6 chains cover the latency twice over
//   here, and 8 of the 10 cycles of Intel's vpmulld latency.
// - AVX-512 consecutive lanes: 2 mask operations per 16 draws, at most 16 draws a cycle; 8
//   chains of 16 lanes. Both only count what is left below the table's last row and counts of
//   fewer than kMinRows rows (2^17 draws), at 19-25 G draws/s on 10000 draws.
constexpr int kAvx2Lanes = 8, kAvx2Chains = 6, kAvx2Vectors = 4;
constexpr std::uint64_t kAvx2MinRows = 4;
__attribute__((target("avx2"))) std::uint64_t Avx2Blocks(std::uint32_t* lanes, std::uint64_t blocks, Biased b) {
    return VectorBlocks<kAvx2Lanes, kAvx2Chains>(lanes, blocks, b);
}
__attribute__((target("avx2"))) std::uint64_t Avx2Columns(std::uint32_t seed, std::uint32_t columns, std::uint64_t rows,
                                                          std::uint32_t low, std::uint32_t width) {
    return ColumnBlocks<kAvx2Lanes, kAvx2Vectors>(seed, columns, rows, low, width);
}

// AVX-512F: 16 lanes, 32 registers, compares into masks.
constexpr int kAvx512Lanes = 16, kAvx512Chains = 8, kAvx512Vectors = 4;
constexpr std::uint64_t kAvx512MinRows = 4;
__attribute__((target("avx512f"))) std::uint64_t Avx512Blocks(std::uint32_t* lanes, std::uint64_t blocks, Biased b) {
    return VectorBlocks<kAvx512Lanes, kAvx512Chains>(lanes, blocks, b);
}
__attribute__((target("avx512f"))) std::uint64_t Avx512Columns(std::uint32_t seed, std::uint32_t columns,
                                                               std::uint64_t rows, std::uint32_t low,
                                                               std::uint32_t width) {
    return ColumnBlocks<kAvx512Lanes, kAvx512Vectors>(seed, columns, rows, low, width);
}

// pmulld multiplies four 32-bit lanes at once; 10 chains fill the 16 xmm registers. The column
// loop needs no multiply but to work out its steps, which pmulld makes cheaper too. On the Zen 5
// above: columns 3 operations per 4 draws, at most 5.3 draws a cycle, 17 G draws/s measured
// (4.7 a cycle); consecutive lanes at most 4 a cycle, 10-11 G draws/s on 10000 draws.
constexpr int kSse41Lanes = 4, kSse41Chains = 10, kSse41Vectors = 4;
constexpr std::uint64_t kSse41MinRows = 5;
__attribute__((target("sse4.1"))) std::uint64_t Sse41Blocks(std::uint32_t* lanes, std::uint64_t blocks, Biased b) {
    ClearUpperHalves();
    return VectorBlocks<kSse41Lanes, kSse41Chains>(lanes, blocks, b);
}
__attribute__((target("sse4.1"))) std::uint64_t Sse41Columns(std::uint32_t seed, std::uint32_t columns,
                                                             std::uint64_t rows, std::uint32_t low,
                                                             std::uint32_t width) {
    ClearUpperHalves();
    return ColumnBlocks<kSse41Lanes, kSse41Vectors>(seed, columns, rows, low, width);
}

constexpr std::array kKernels{
    Kernel{"avx512", &HasAvx512, &CountBy<kAvx512Lanes * kAvx512Chains, &Avx512Blocks, &Avx512Columns, kAvx512MinRows>,
           &Avx512Columns},
    Kernel{"avx2", &HasAvx2, &CountBy<kAvx2Lanes * kAvx2Chains, &Avx2Blocks, &Avx2Columns, kAvx2MinRows>, &Avx2Columns},
    Kernel{"sse4.1", &HasSse41, &CountBy<kSse41Lanes * kSse41Chains, &Sse41Blocks, &Sse41Columns, kSse41MinRows>,
           &Sse41Columns},
    Kernel{"generic", &Always,
           &CountBy<kGenericLanes * kGenericChains, &GenericBlocks, &GenericColumns, kGenericMinRows>, &GenericColumns},
};
#else
constexpr std::array kKernels{
    Kernel{"generic", &Always,
           &CountBy<kGenericLanes * kGenericChains, &GenericBlocks, &GenericColumns, kGenericMinRows>, &GenericColumns},
};
#endif

// One draw after another with no vector unit: the slowest way to count, which no processor is
// given, only a benchmark or test that names it, for a long count to watch. Each seed waits for
// the one before, a multiply and an add: 4 cycles a draw, 0.9 G draws/s on the Zen 5 above.
Tally CountPlain(std::uint32_t seed, std::uint64_t draws, std::uint32_t low, std::uint32_t width) {
    Tally tally{0, seed};
    for (std::uint64_t i = 0; i < draws; ++i)
        tally.hits += static_cast<std::uint32_t>((tally.seed = Step(tally.seed)) - low) < width;
    return tally;
}
std::uint64_t PlainColumns(std::uint32_t seed, std::uint32_t columns, std::uint64_t rows, std::uint32_t low,
                           std::uint32_t width) {
    std::uint64_t hits = 0;
    for (std::uint64_t row = 0; row < rows; ++row)
        hits += CountPlain(Jump(row << kColumnsLog).Apply(seed), columns, low, width).hits;
    return hits;
}
constexpr Kernel kPlain{"plain", &Always, &CountPlain, &PlainColumns};

const Kernel* Find(std::string_view name) {
    for (const Kernel& kernel : kKernels)
        if (kernel.name == name && kernel.Supported()) return &kernel;
    return name == kPlain.name ? &kPlain : nullptr;
}

const Kernel* Choose() {
    if (const char* named = std::getenv("PROBLAB_COUNT_KERNEL"); named != nullptr)
        if (const Kernel* kernel = Find(named)) return kernel;
    for (const Kernel& kernel : kKernels)
        if (kernel.Supported()) return &kernel;
    return &kKernels.back();
}
const Kernel* g_chosen = Choose();

}  // namespace

std::span<const Kernel> Kernels() { return kKernels; }
const Kernel& ChosenKernel() { return *g_chosen; }
const Kernel* FindKernel(std::string_view name) { return Find(name); }
void SetChosenKernel(const Kernel& kernel) { g_chosen = &kernel; }

}  // namespace engine
