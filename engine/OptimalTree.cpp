#include "OptimalTree.h"

#include "Stores.h"
#include "WrapArithmetic.h"

namespace obst {

std::int32_t ComputeOptimalTree(std::int32_t size, std::int32_t& BestRoot)
{
    std::int32_t stepCount = 0;

    for (std::int32_t k = 0; k <= size; ++k) {
        WeightTable[k][k] = GapWeights[k];
        CostTable[k][k] = 0;
        CopyName(RootNameTable[k][k], GapNames[k]);
        RootTable[k][k] = k;
    }

    for (std::int32_t length = 1; length <= size; ++length) {
        for (std::int32_t k = 0; k <= size - length; ++k) {
            const std::int32_t j = k + length;
            // Each of the cell's gaps weighs as much as the gap at the row's start.
            WeightTable[k][j] = WrapAdd(WrapAdd(WeightTable[k][j - 1], KeyWeights[j]), GapWeights[k]);

            std::int32_t bestCost = CostCeiling;
            for (std::int32_t t = k + 1; t <= j; ++t) {
                ++stepCount;
                const std::int32_t cost = WrapAdd(WrapAdd(CostTable[k][t - 1], WeightTable[k][j]), CostTable[t][j]);
                if (cost < bestCost) {
                    bestCost = cost;
                    BestRoot = t;
                }
            }
            CostTable[k][j] = bestCost;
            CopyName(RootNameTable[k][j], KeyNames[BestRoot]);
            RootTable[k][j] = BestRoot;
        }
    }
    return stepCount;
}

} // namespace obst
