#include "OptimalTree.h"

#include "CostPass.h"
#include "Stores.h"

namespace obst {

namespace {

// Gives every cell without a candidate below the ceiling the best root of the latest cell
// before it, in the order length by length and row by row within a length, that had one.
void CarryBestRoot(std::int32_t size, std::int32_t& bestRoot)
{
    for (std::int32_t length = 1; length <= size; ++length) {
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
    if (pass.ReachedCeiling) {
        CarryBestRoot(size, bestRoot);
    } else {
        // The last cell in evaluation order is (0, size), and it found its root.
        bestRoot = RootTable[0][size];
    }
    return pass.StepCount;
}

} // namespace obst
