// What every counting kernel of Kernels.cpp shares: the biased lanes, the compiler vectors of
// each width and the two loops, all inline or templates, so that each kernel instantiates them
// for its own instruction set. Kernels.cpp alone includes it; the unnamed namespace keeps those
// instantiations private to that file.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Count.h"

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
// accumulator a vector (kVectors is 4, or 2 where there are only eight vector registers), which
// measured 10-15% faster than two on the Zen 5 of Kernels.cpp, for every kernel; a lane of one
// gains at most one hit a row in each group of columns, which stays far below 2^31 for any
// block of the table.
template <int kLanes, int kVectors>
[[gnu::always_inline]] inline std::uint64_t ColumnBlocks(std::uint32_t seed, std::uint32_t columns, std::uint64_t rows,
                                                         std::uint32_t low, std::uint32_t width) {
    using Lanes = typename VectorOf<kLanes>::Lanes;
    using Signed = typename VectorOf<kLanes>::Signed;
    constexpr int kGroup = kLanes * kVectors;
    static_assert(kColumnAlign % kGroup == 0 && (kVectors == 2 || kVectors == 4));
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
    if constexpr (kVectors == 4)
        return Negated<kLanes>(hits[0] + hits[2], hits[1] + hits[3]);
    else
        return Negated<kLanes>(hits[0], hits[1]);
}

// The column loop takes the rows in pieces of 2^27 draws, each a call of its own, which costs
// nothing measurable (a jump ahead per piece). A browser compiles a WebAssembly function quickly
// at first and well once it has run a while, and a call that has begun runs on in the quick code:
// in Chromium the first longest count took 685 ms instead of 240, in pieces 259.
constexpr std::uint64_t kPieceRows = std::uint64_t(1) << 12;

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
        for (std::uint64_t done = 0; done < rows; done += kPieceRows)
            tally.hits += kColumnsFn(Jump(done << kColumnsLog).Apply(seed), kColumns, std::min(kPieceRows, rows - done),
                                     low, width);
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

}  // namespace
}  // namespace engine
