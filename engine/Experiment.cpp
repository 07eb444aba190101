#include "Experiment.h"

#include "CostPassControl.h"
#include "OptimalTree.h"
#include "StoreReset.h"
#include "Stores.h"
#include "WeightGenerator.h"
#include "WrapArithmetic.h"

#include <string>
#include <thread>

namespace obst {

void PrepareSize(std::int32_t size, std::int32_t weightBound)
{
    ResetStoresForSize(size);
    for (std::int32_t k = 1; k <= size; ++k) {
        KeyWeights[k] = WrapAdd(DrawBelow(weightBound), 1);
    }
    for (std::int32_t k = 0; k <= size; ++k) {
        GapWeights[k] = WrapAdd(DrawBelow(weightBound), 1);
    }
}

ECountTooLarge::ECountTooLarge(std::int32_t count)
    : EError("Count " + std::to_string(count) + " is larger than " + std::to_string(LargestSize) +
                         ", the largest size the tables hold")
{
}

namespace {

// The preparation's thread, joined before a Run and at the latest when the program ends: a
// holder made on first use goes before the cost pass's threads, which exist from the start.
std::jthread& Preparation()
{
    static std::jthread preparation;
    return preparation;
}

void AwaitPreparation()
{
    if (Preparation().joinable()) {
        Preparation().join();
    }
}

} // namespace

void PrepareRunsInBackground()
{
    AwaitPreparation();
    Preparation() = std::jthread([] {
        PrepareStores();
        PrepareCostPass();
    });
}

void RunExperiment(std::int32_t count, std::int32_t weightBound, const GrowthSink& sink,
                   std::optional<std::uint32_t> seed)
{
    AwaitPreparation();
    if (count > LargestSize) {
        throw ECountTooLarge(count);
    }
    if (seed) {
        WeightGenerator = *seed;
    } else {
        SeedWeightGenerator();
    }

    std::int32_t BestRoot = 1;
    for (std::int32_t size = 1; size <= count; ++size) {
        PrepareSize(size, weightBound);
        const std::int32_t stepCount = ComputeOptimalTree(size, BestRoot);
        sink(GrowthPoint{size, stepCount, WrapMultiply(WrapMultiply(size, size), size)});
    }
}

} // namespace obst
