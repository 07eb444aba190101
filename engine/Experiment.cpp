#include "Experiment.h"

#include "OptimalTree.h"
#include "Stores.h"
#include "WeightGenerator.h"
#include "WrapArithmetic.h"

#include <charconv>
#include <string>

namespace obst {

namespace {

constexpr char Blank = ' ';

TNodeName BlankName()
{
    TNodeName name{};
    name.Length = Blank;
    name.Characters.fill(Blank);
    return name;
}

void ResetStores()
{
    for (auto& row : WeightTable) {
        row.fill(0);
    }
    for (auto& row : CostTable) {
        row.fill(0);
    }
    const TNodeName blank = BlankName();
    for (auto& row : RootNameTable) {
        row.fill(blank);
    }
    KeyNames.All().fill(blank);
    GapNames.All().fill(blank);
}

void WriteNodeName(TNodeName& name, char letter, std::int32_t number)
{
    char text[16] = {letter};
    const auto end = std::to_chars(text + 1, text + sizeof text, number).ptr;
    AssignName(name, std::string_view(text, static_cast<std::size_t>(end - text)));
}

void PrepareSize(std::int32_t size, std::int32_t weightBound)
{
    ResetStores();
    for (std::int32_t k = 1; k <= size; ++k) {
        WriteNodeName(KeyNames[k], 'a', k);
    }
    for (std::int32_t k = 0; k <= size; ++k) {
        WriteNodeName(GapNames[k], 'b', k);
    }
    for (std::int32_t k = 1; k <= size; ++k) {
        KeyWeights[k] = WrapAdd(DrawBelow(weightBound), 1);
    }
    for (std::int32_t k = 0; k <= size; ++k) {
        GapWeights[k] = WrapAdd(DrawBelow(weightBound), 1);
    }
}

} // namespace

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
