#include "OptimalTree.h"

#include "CandidateScan.h"
#include "Stores.h"

namespace obst {

namespace {

// Gives every cell without a candidate below the ceiling the best root of the latest cell
// before it, in the order length by length and row by row within a length, that had one.
void CarryBestRoot(std::int32_t size, std::int32_t& BestRoot)
{
    for (std::int32_t length = 1; length <= size; ++length) {
        for (std::int32_t k = 0; k <= size - length; ++k) {
            const std::int32_t j = k + length;
            if (CostTable[k][j] < CostCeiling) {
                BestRoot = RootTable[k][j];
            } else {
                RootTable[k][j] = BestRoot;
                RootNameTable[k][j] = KeyNames[BestRoot];
            }
        }
    }
}

// Whether every weight of the size is small and non-negative enough for the packed-key scan.
bool WeightsFitPackedKeys(std::int32_t size)
{
    const auto fits = [](std::int32_t weight) { return weight >= 0 && weight <= LargestPackedWeight; };
    for (std::int32_t k = 0; k <= size; ++k) {
        if (!fits(GapWeights[k]) || (k >= 1 && !fits(KeyWeights[k]))) {
            return false;
        }
    }
    return true;
}

} // namespace

std::int32_t ComputeOptimalTree(std::int32_t size, std::int32_t& BestRoot)
{
    NoteTrianglesWritten(size);

    for (std::int32_t k = 0; k <= size; ++k) {
        WeightTable[k][k] = GapWeights[k];
        CostTable[k][k] = 0;
        RootNameTable[k][k] = GapNames[k]; // whole names, as the cost pass copies them
        RootTable[k][k] = k;
    }
    // Costs do not depend on the best root carried from cell to cell, so they are computed in the
    // order that suits the cache; only cells at the ceiling need the carried root afterwards.
    const CostPassResult pass = FillCosts(size, WeightsFitPackedKeys(size));
    if (pass.ReachedCeiling) {
        CarryBestRoot(size, BestRoot);
    } else {
        // The last cell in evaluation order is (0, size), and it found its root.
        BestRoot = RootTable[0][size];
    }
    return pass.StepCount;
}

} // namespace obst
