/*
 * Grows a tree size by size: each pass resets the shared stores, draws weights, fills the tables
 * and hands one point to the sink. Every size reuses the same tables, so only the last one's tree
 * is left to summarize.
 */
#include "Experiment.h"

#include "CostPass.h"
#include "OptimalTree.h"
#include "StoreReset.h"
#include "Stores.h"
#include "WeightGenerator.h"
#include "WrapArithmetic.h"

#include <string>

namespace obst {

void PrepareSize(std::int32_t size, std::int32_t weightBound)
{
    ResetStoresForSize(size);
    for (std::int32_t k = 1; k <= size; ++k) {
        KeyWeights[k] = WrapAdd(DrawBelow(weightBound), 1);
    }
    // Gaps draw after keys from one generator, so swapping the loops would change the weights a
    // seed gives.
    for (std::int32_t k = 0; k <= size; ++k) {
        GapWeights[k] = WrapAdd(DrawBelow(weightBound), 1);
    }
}

ECountTooLarge::ECountTooLarge(std::int32_t count)
    : EError("Count " + std::to_string(count) + " is larger than " + std::to_string(LargestSize) +
             ", the largest size the tables hold")
{
}

std::uint32_t RunSeed(std::optional<std::uint32_t> seed)
{
    return seed ? *seed : SeedFromClock();
}

std::optional<TreeSummary> RunExperiment(std::int32_t count, std::int32_t weightBound, const GrowthSink& sink,
                                         std::optional<std::uint32_t> seed, const CostPassSettings& settings)
{
    AwaitPreparation();
    if (count > LargestSize) {
        throw ECountTooLarge(count);
    }
    WeightGenerator = RunSeed(seed);

    // Lives outside the loop because a size can pass its best root on to cells of the next that
    // find no candidate below the ceiling.
    std::int32_t BestRoot = 1;
    for (std::int32_t size = 1; size <= count; ++size) {
        PrepareSize(size, weightBound);
        const std::int32_t stepCount = ComputeOptimalTree(size, BestRoot, settings);
        sink(GrowthPoint{size, stepCount, WrapMultiply(WrapMultiply(size, size), size)});
    }
    if (count < 1) {
        return std::nullopt;
    }
    return TreeSummary{count, WeightTable[0][count], CostTable[0][count], RootTable[0][count],
                       std::string(NameText(RootNameTable[0][count]))};
}

} // namespace obst
