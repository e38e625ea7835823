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
#include "Cpu.h"
#include "KernelCore.h"

namespace engine {
namespace {

#ifdef PROBLAB_X86
// Legacy SSE instructions run about four times slower on the Zen 5 below while the upper halves
// of ymm0-15 hold something (2^31 draws by the generic kernel: 590 ms instead of 145), and the
// count's threads may start that way: a new thread takes its creator's registers, and the
// GUI thread runs library code that leaves them so. The SSE kernels clear them first.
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
// as fast (17 G draws/s on one Zen 5 core), so SSE2 needs no kernel of its own there; the
// consecutive lanes, about 10 operations per 4 draws with the made-up multiply, reach 5.7 G
// draws/s. On 32-bit x86, whose baseline has no SSE2, integer operations (see Sse2Columns).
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
// - 32-bit x86 has eight vector registers, not sixteen or thirty-two: four vectors of the
//   column loop (their columns, steps and hits) do not fit them, two do. With four, every row
//   went through memory, and 2^31 draws on one thread took 2.7 times as long as with two (AVX-512
//   133 ms against 50, AVX2 274 against 98, SSE4.1 335 against 202); the consecutive lanes keep
//   their chains, fewer of which measured slower there too.
#ifdef __i386__
constexpr int kX86Vectors = 2;
#else
constexpr int kX86Vectors = 4;
#endif
constexpr int kAvx2Lanes = 8, kAvx2Chains = 6, kAvx2Vectors = kX86Vectors;
constexpr std::uint64_t kAvx2MinRows = 4;
__attribute__((target("avx2"))) std::uint64_t Avx2Blocks(std::uint32_t* lanes, std::uint64_t blocks, Biased b) {
    return VectorBlocks<kAvx2Lanes, kAvx2Chains>(lanes, blocks, b);
}
__attribute__((target("avx2"))) std::uint64_t Avx2Columns(std::uint32_t seed, std::uint32_t columns, std::uint64_t rows,
                                                          std::uint32_t low, std::uint32_t width) {
    return ColumnBlocks<kAvx2Lanes, kAvx2Vectors>(seed, columns, rows, low, width);
}

// AVX-512F: 16 lanes, 32 registers, compares into masks.
constexpr int kAvx512Lanes = 16, kAvx512Chains = 8, kAvx512Vectors = kX86Vectors;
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
constexpr int kSse41Lanes = 4, kSse41Chains = 10, kSse41Vectors = kX86Vectors;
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

#ifdef __i386__
// 32-bit x86 has no SSE2 in its baseline, so there the generic kernel's vectors are made of
// plain integer operations. The processors of 32-bit lab PCs older than SSE4.1 (Pentium 4,
// Athlon 64, the first Core 2) get the generic kernel compiled for SSE2, as x86-64's baseline
// has it: 2^31 draws in 200 ms on one thread of the Zen 5 above, against 540 ms. The generic
// kernel itself keeps four vectors in its column loop, which with two measured slower there
// (720 ms).
__attribute__((target("sse2"))) std::uint64_t Sse2Blocks(std::uint32_t* lanes, std::uint64_t blocks, Biased b) {
    ClearUpperHalves();
    return VectorBlocks<kGenericLanes, kGenericChains>(lanes, blocks, b);
}
__attribute__((target("sse2"))) std::uint64_t Sse2Columns(std::uint32_t seed, std::uint32_t columns, std::uint64_t rows,
                                                          std::uint32_t low, std::uint32_t width) {
    ClearUpperHalves();
    return ColumnBlocks<kGenericLanes, kX86Vectors>(seed, columns, rows, low, width);
}
#endif

constexpr std::array kKernels{
    Kernel{"avx512", &HasAvx512, &CountBy<kAvx512Lanes * kAvx512Chains, &Avx512Blocks, &Avx512Columns, kAvx512MinRows>,
           &Avx512Columns},
    Kernel{"avx2", &HasAvx2, &CountBy<kAvx2Lanes * kAvx2Chains, &Avx2Blocks, &Avx2Columns, kAvx2MinRows>, &Avx2Columns},
    Kernel{"sse4.1", &HasSse41, &CountBy<kSse41Lanes * kSse41Chains, &Sse41Blocks, &Sse41Columns, kSse41MinRows>,
           &Sse41Columns},
#ifdef __i386__
    Kernel{"sse2", &HasSse2, &CountBy<kGenericLanes * kGenericChains, &Sse2Blocks, &Sse2Columns, kGenericMinRows>,
           &Sse2Columns},
#endif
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
