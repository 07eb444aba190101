/*
 * Runs the experiment on a store set the caller owns, trying each possible root for each span of
 * keys. For each size in turn, RunExperiment has PrepareSize reset the stores and draw weights,
 * has ComputeOptimalTree fill the tables, and hands the step count to the sink. The generator
 * state and BestRoot carry over between sizes, so a size's result can depend on those before it.
 */
#include "ReferenceEngine.h"

#include "OptimalTree.h"
#include "WeightGenerator.h"
#include "WrapArithmetic.h"


namespace obst::reference {

namespace {

// Writes the source's length and that many characters; later bytes keep their value.
void CopyName(TNodeName& target, const TNodeName& source)
{
    AssignName(target, NameText(source));
}

} // namespace

// RootTable is not reset here. The names must be blanked before they are written, because writing
// a short name leaves its later bytes as they were.
void PrepareSize(StoreSet& stores, std::int32_t size, std::int32_t weightBound, std::uint32_t& generator)
{
    const TNodeName blank = BlankName();
    for (auto& row : stores.WeightTable) {
        row.fill(0);
    }
    for (auto& row : stores.CostTable) {
        row.fill(0);
    }
    for (auto& row : stores.RootNameTable) {
        row.fill(blank);
    }
    stores.KeyNames.All().fill(blank);
    stores.GapNames.All().fill(blank);

    for (std::int32_t k = 1; k <= size; ++k) {
        AssignNodeName(stores.KeyNames[k], 'a', k);
    }
    for (std::int32_t k = 0; k <= size; ++k) {
        AssignNodeName(stores.GapNames[k], 'b', k);
    }
    // Keys draw before gaps, 2 * size + 1 draws in all; another order would give other weights
    // from the same seed.
    for (std::int32_t k = 1; k <= size; ++k) {
        stores.KeyWeights[k] = WrapAdd(DrawBelow(generator, weightBound), 1);
    }
    for (std::int32_t k = 0; k <= size; ++k) {
        stores.GapWeights[k] = WrapAdd(DrawBelow(generator, weightBound), 1);
    }
}

std::int32_t ComputeOptimalTree(StoreSet& stores, std::int32_t size, std::int32_t& BestRoot)
{
    // The names bind by position to StoreSet's fields. Three of the tables share a type, so
    // reordering the fields would swap them without a compile error.
    auto& [KeyNames, GapNames, KeyWeights, GapWeights, WeightTable, CostTable, RootTable, RootNameTable] = stores;
    std::int32_t stepCount = 0;

    for (std::int32_t k = 0; k <= size; ++k) {
        WeightTable[k][k] = GapWeights[k];
        CostTable[k][k] = 0;
        CopyName(RootNameTable[k][k], GapNames[k]);
        RootTable[k][k] = k;
    }

    // Shorter spans go first, because a span's cost reads the costs of the spans left and right of
    // its root.
    for (std::int32_t length = 1; length <= size; ++length) {
        for (std::int32_t k = 0; k <= size - length; ++k) {
            const std::int32_t j = k + length;
            WeightTable[k][j] = WrapAdd(WrapAdd(WeightTable[k][j - 1], KeyWeights[j]), GapWeights[k]);

            std::int32_t bestCost = CostCeiling;
            for (std::int32_t t = k + 1; t <= j; ++t) {
                ++stepCount;
                const std::int32_t cost = WrapAdd(WrapAdd(CostTable[k][t - 1], WeightTable[k][j]), CostTable[t][j]);
                // A tie keeps the smaller root. If no cost is below CostCeiling, BestRoot keeps
                // the value of the span before.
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

void RunExperiment(StoreSet& stores, std::int32_t count, std::int32_t weightBound, const GrowthSink& sink,
                   std::uint32_t seed)
{
    std::uint32_t generator = seed;
    std::int32_t BestRoot = 1;
    for (std::int32_t size = 1; size <= count; ++size) {
        PrepareSize(stores, size, weightBound, generator);
        const std::int32_t stepCount = ComputeOptimalTree(stores, size, BestRoot);
        sink(GrowthPoint{size, stepCount, size * size * size});
    }
}

} // namespace obst::reference
