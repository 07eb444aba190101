#pragma once

// What the cost passes share, compiled once; the passes themselves are compiled once per
// instruction set.

#include "CostPass.h"
#include "OptimalTree.h"
#include "Stores.h"

#include <array>
#include <cstdint>

namespace obst {

// Packed candidates: when no sum can wrap, candidate root t of a cell (k, j) is the value
// ((C(k, t - 1) + C(t, j)) << RootBits) + (t - k). The smallest holds the smallest cost less the
// cell's weight and, among equal costs, the smallest root.
inline constexpr int RootBits = 10;
inline constexpr std::int32_t RootMask = (1 << RootBits) - 1;
static_assert(LargestSize <= RootMask, "a root fits below the cost in a packed candidate");

// Weights up to this bound keep every sum of a size below 2^31 and every cost at most
// CostCeiling, so that two costs and a root fit a packed candidate.
inline constexpr std::int32_t LargestPackedWeight = 1'000'000;

// Rows computed together by the exact pass, so that the rows and columns one wave reads serve
// the next from cache. Measured: 4 to 12 perform alike here.
inline constexpr std::int32_t RowsPerBlock = 6;

// Lengths computed together by the packed pass: each vector of a shorter diagonal serves them
// all. Measured: 8 fastest, 6, 7 and 16 slower.
inline constexpr std::int32_t LengthsPerGroup = 8;

// Room for two vectors past the last cell, of the widest instruction set compiled (AVX-512).
inline constexpr std::size_t LargestVectorBytes = 64;
inline constexpr std::size_t VectorPadding = 2 * LargestVectorBytes / sizeof(std::int32_t);

// Diagonal d of the packed pass's copy holds C(k, k + d) << RootBits at k,
// 0 <= k <= LargestSize - d, from DiagonalStarts[d] on. Each starts on a cache line, so that a
// vector of cells from a multiple of its lanes reads one line.
inline constexpr std::int32_t CacheLineCells = 64 / sizeof(std::int32_t);
inline constexpr std::array<std::int32_t, TableExtent + 1> DiagonalStarts = [] {
    std::array<std::int32_t, TableExtent + 1> starts{};
    for (std::int32_t d = 1; d <= std::int32_t{TableExtent}; ++d) {
        const std::int32_t end = starts[d - 1] + std::int32_t{TableExtent} - (d - 1);
        starts[d] = (end + CacheLineCells - 1) / CacheLineCells * CacheLineCells;
    }
    return starts;
}();

// The costs again, laid out for the pass that runs, with room for two vectors past the end:
// column by column for the exact pass, diagonal by diagonal as packed candidates for the packed
// pass.
using CostCopy = std::array<std::int32_t, DiagonalStarts.back() + VectorPadding>;
static_assert(DiagonalStarts.back() >= TableExtent * (TableExtent + 1) / 2, "the copy holds the column layout too");

// What the passes keep besides the copy of the costs: the weighing of the rows (both passes),
// the rest for the packed pass.
struct CostScratch {
    // The key weights of the size, with room to read past the last.
    std::array<std::int32_t, TableExtent + 2 * VectorPadding> PaddedKeyWeights;
    // At j, the sum of a vector's worth of key weights after j.
    std::array<std::int32_t, TableExtent + VectorPadding> KeySpans;
    // Per length of a group: the smallest packed candidates over the candidates the group
    // shares, then the finished cells until they go to the tables row by row.
    using GroupDiagonals = std::array<std::array<std::int32_t, TableExtent + VectorPadding>, LengthsPerGroup>;
    GroupDiagonals SharedMinima;
    GroupDiagonals CellCosts;
    GroupDiagonals CellRoots;
};

// Counts what a pass evaluates and notes whether a cell reached the ceiling.
class CellRecorder {
public:
    void Count(std::int32_t candidates) { stepCount_ += candidates; }
    void NoteCeilingReached() { reachedCeiling_ = true; }

    // Stores the cell's cost, CostCeiling at most, and its root; a cell at the ceiling gets the
    // carried root later. Returns the cost stored.
    std::int32_t Record(std::int32_t k, std::int32_t j, std::int32_t cost, std::int32_t root)
    {
        if (cost >= CostCeiling) {
            cost = CostCeiling;
            reachedCeiling_ = true;
        }
        CostTable[k][j] = cost;
        WriteCellRoot(k, j, root, KeyNames[root]);
        return cost;
    }

    CostPassResult Result() const { return {stepCount_, reachedCeiling_}; }

private:
    std::int32_t stepCount_ = 0;
    bool reachedCeiling_ = false;
};

} // namespace obst
