#include "OptimalTree.h"

#include "CostPass.h"
#include "Stores.h"

#include <algorithm>

namespace obst {

namespace {

// The longest length with a cell at the ceiling, 0 when none has: cells of longer lengths all
// found a root. Read along the rows, the tables' own order, and only the lengths longer than the
// longest found so far, without an early exit, so that the compiler vectorizes it.
std::int32_t LongestLengthAtCeiling(std::int32_t size)
{
    std::int32_t longest = 0;
    for (std::int32_t k = 0; k + longest < size; ++k) {
        std::int32_t lastAtCeiling = 0;
        for (std::int32_t j = k + longest + 1; j <= size; ++j) {
            lastAtCeiling = std::max(lastAtCeiling, CostTable[k][j] < CostCeiling ? 0 : j);
        }
        if (lastAtCeiling > 0) {
            longest = lastAtCeiling - k;
        }
    }
    return longest;
}

// Gives every cell of lengths 1 ... lengths without a candidate below the ceiling the best root
// of the latest cell before it, in the order length by length and row by row within a length,
// that had one.
void CarryBestRoot(std::int32_t size, std::int32_t lengths, std::int32_t& bestRoot)
{
    for (std::int32_t length = 1; length <= lengths; ++length) {
        for (std::int32_t k = 0; k <= size - length; ++k) {
            const std::int32_t j = k + length;
            if (CostTable[k][j] < CostCeiling) {
                bestRoot = RootTable[k][j];
            } else {
                WriteCellRoot(k, j, bestRoot, KeyNames[bestRoot]);
            }
        }
    }
}

} // namespace

std::int32_t ComputeOptimalTree(std::int32_t size, std::int32_t& bestRoot, const CostPassSettings& settings)
{
    for (std::int32_t k = 0; k <= size; ++k) {
        WeightTable[k][k] = GapWeights[k];
        CostTable[k][k] = 0;
        WriteCellRoot(k, k, k, GapNames[k]);
    }
    // Costs do not depend on the best root carried from cell to cell, so they are computed in the
    // order that suits the cache; only cells at the ceiling need the carried root afterwards.
    const CostPassResult pass = FillCosts(size, settings);
    // Wide weights leave only short cells at the ceiling; past the longest one the carried root
    // is that of the last cell in evaluation order, (0, size), which found its own.
    const std::int32_t carried = pass.ReachedCeiling ? LongestLengthAtCeiling(size) : 0;
    CarryBestRoot(size, carried, bestRoot);
    if (carried < size) {
        bestRoot = RootTable[0][size];
    }
    return pass.StepCount;
}

} // namespace obst
