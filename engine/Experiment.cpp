#include "Experiment.h"

#include "OptimalTree.h"
#include "Stores.h"
#include "WeightGenerator.h"
#include "WrapArithmetic.h"

#include <string>

namespace obst {

namespace {

// Key names 1 ... NamedExtent and gap names 0 ... NamedExtent hold their names, every other slot
// blanks, once the slots have been blanked at all. A slot's name never changes, so a size writes
// only the names that are new and blanks only those beyond it.
std::int32_t NamedExtent = -1;
bool NameSlotsBlank = false;

void PrepareNames(std::int32_t size)
{
    const TNodeName blank = BlankName();
    if (!NameSlotsBlank) {
        KeyNames.All().fill(blank);
        GapNames.All().fill(blank);
        NameSlotsBlank = true;
    }
    for (std::int32_t k = size + 1; k <= NamedExtent; ++k) {
        KeyNames[k] = blank;
        GapNames[k] = blank;
    }
    for (std::int32_t k = NamedExtent + 1; k <= size; ++k) {
        if (k >= 1) {
            AssignNodeName(KeyNames[k], 'a', k);
        }
        AssignNodeName(GapNames[k], 'b', k);
    }
    NamedExtent = size;
}

} // namespace

void PrepareSize(std::int32_t size, std::int32_t weightBound)
{
    ResetTablesOutside(size);
    PrepareNames(size);
    for (std::int32_t k = 1; k <= size; ++k) {
        KeyWeights[k] = WrapAdd(DrawBelow(weightBound), 1);
    }
    for (std::int32_t k = 0; k <= size; ++k) {
        GapWeights[k] = WrapAdd(DrawBelow(weightBound), 1);
    }
}

ECountTooLarge::ECountTooLarge(std::int32_t count)
    : std::runtime_error("Count " + std::to_string(count) + " is larger than " + std::to_string(LargestSize) +
                         ", the largest size the tables hold")
{
}

void RunExperiment(std::int32_t count, std::int32_t weightBound, const GrowthSink& sink,
                   std::optional<std::uint32_t> seed)
{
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
