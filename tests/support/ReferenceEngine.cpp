/*
 * Runs the whole experiment with its own arithmetic, generator and name helpers, so that a mistake
 * in the engine's helpers is not repeated here. RunExperiment goes through the sizes in order:
 * PrepareSize clears the stores and draws weights, ComputeOptimalTree builds the tables from them,
 * and the sink receives each size's figures. The stores are left holding the last size. One
 * generator state and one BestRoot run through all sizes.
 */
#include "ReferenceEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace obst::reference {

namespace {

// A span's cost must be strictly below this to be taken; otherwise the span is stored with this
// cost.
constexpr std::int32_t CostCeiling = 1'000'000;

// 32-bit two's complement sums and products, as the experiment defines them.
std::int32_t Add(std::int32_t a, std::int32_t b)
{
    // The sum is taken unsigned because signed overflow is undefined: 2147483647 plus 1 gives
    // -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// From 1291 on the cube no longer fits: 2151685171 wraps to -2143282125.
std::int32_t Cube(std::int32_t n)
{
    const auto value = static_cast<std::uint32_t>(n);
    return static_cast<std::int32_t>(value * value * value);
}

// One step of the linear congruential generator, the new state scaled by the bound.
std::int32_t DrawBelow(std::uint32_t& state, std::int32_t bound)
{
    state = state * 134775813u + 1u;
    // The product needs 64 bits, and its high half is the draw: a new state of 2^31 with bound 20
    // gives 10. A negative bound acts as that value plus 2^32.
    const std::uint64_t product = std::uint64_t{static_cast<std::uint32_t>(bound)} * state;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(product >> 32));
}

// Sets every byte of the name to a space.
void Blank(TNodeName& name)
{
    // The length byte becomes a space too, so a blank name has length 32.
    std::memset(&name, ' ', sizeof name);
}

// The length byte, then the first five characters at most; later bytes keep their value.
void WriteName(TNodeName& name, const char* text)
{
    // Node a12345 is stored as a1234 with length 5.
    const std::size_t length = std::min<std::size_t>(std::strlen(text), 5);
    name.Length = static_cast<std::uint8_t>(length);
    std::memcpy(name.Characters.data(), text, length);
}

void WriteNodeName(TNodeName& name, char letter, std::int32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%c%d", letter, number);
    WriteName(name, text);
}

// Copies the source's length and that many of its characters.
void CopyName(TNodeName& target, const TNodeName& source)
{
    target.Length = source.Length;
    // The limit of five matters for a blank source, whose length byte says 32.
    std::memcpy(target.Characters.data(), source.Characters.data(), std::min<std::size_t>(source.Length, 5));
}

} // namespace

void PrepareSize(StoreSet& stores, std::int32_t size, std::int32_t weightBound, std::uint32_t& generator)
{
    // Blanking makes the bytes after a short name the same in each run, so whole stores can be
    // compared. RootTable keeps its cells from the size before.
    for (auto& row : stores.WeightTable) {
        row.fill(0);
    }
    for (auto& row : stores.CostTable) {
        row.fill(0);
    }
    for (auto& row : stores.RootNameTable) {
        for (TNodeName& name : row) {
            Blank(name);
        }
    }
    for (TNodeName& name : stores.KeyNames.All()) {
        Blank(name);
    }
    for (TNodeName& name : stores.GapNames.All()) {
        Blank(name);
    }

    for (std::int32_t k = 1; k <= size; ++k) {
        WriteNodeName(stores.KeyNames[k], 'a', k);
    }
    for (std::int32_t k = 0; k <= size; ++k) {
        WriteNodeName(stores.GapNames[k], 'b', k);
    }
    // All key weights are drawn before the first gap weight; the draws must keep this order to
    // match another engine on the same seed.
    for (std::int32_t k = 1; k <= size; ++k) {
        stores.KeyWeights[k] = Add(DrawBelow(generator, weightBound), 1);
    }
    for (std::int32_t k = 0; k <= size; ++k) {
        stores.GapWeights[k] = Add(DrawBelow(generator, weightBound), 1);
    }
}

std::int32_t ComputeOptimalTree(StoreSet& stores, std::int32_t size, std::int32_t& bestRoot)
{
    auto& [KeyNames, GapNames, KeyWeights, GapWeights, WeightTable, CostTable, RootTable, RootNameTable] = stores;
    std::int32_t stepCount = 0;

    // The empty spans come first: they cost nothing, and each longer span builds on them.
    for (std::int32_t k = 0; k <= size; ++k) {
        WeightTable[k][k] = GapWeights[k];
        CostTable[k][k] = 0;
        CopyName(RootNameTable[k][k], GapNames[k]);
        RootTable[k][k] = k;
    }

    for (std::int32_t length = 1; length <= size; ++length) {
        for (std::int32_t k = 0; k <= size - length; ++k) {
            const std::int32_t j = k + length;
            WeightTable[k][j] = Add(Add(WeightTable[k][j - 1], KeyWeights[j]), GapWeights[k]);

            std::int32_t bestCost = CostCeiling;
            // Root t splits the span into k to t - 1 and t to j, both shorter and so already done.
            // Size 3 takes 3 * 1 + 2 * 2 + 1 * 3 = 10 steps.
            for (std::int32_t t = k + 1; t <= j; ++t) {
                ++stepCount;
                const std::int32_t cost = Add(Add(CostTable[k][t - 1], WeightTable[k][j]), CostTable[t][j]);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestRoot = t;
                }
            }
            CostTable[k][j] = bestCost;
            // Uses bestRoot even if no candidate beat the ceiling; it then still holds the root of
            // an earlier span, or the caller's value.
            CopyName(RootNameTable[k][j], KeyNames[bestRoot]);
            RootTable[k][j] = bestRoot;
        }
    }
    return stepCount;
}

void RunExperiment(StoreSet& stores, std::int32_t count, std::int32_t weightBound, const GrowthSink& sink,
                   std::uint32_t seed)
{
    std::uint32_t generator = seed;
    // Set once, outside the loop, so that a size can inherit the last root of the size before.
    std::int32_t BestRoot = 1;
    for (std::int32_t size = 1; size <= count; ++size) {
        PrepareSize(stores, size, weightBound, generator);
        const std::int32_t stepCount = ComputeOptimalTree(stores, size, BestRoot);
        sink(GrowthPoint{size, stepCount, Cube(size)});
    }
}

} // namespace obst::reference
