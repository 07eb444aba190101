/*
 * Runs RunExperiment with small counts and checks the points its sink receives, the tree it
 * returns and what it leaves in the global stores. Those stores and the state in WeightGenerator
 * are shared by all tests and outlive a Run, so a test first makes the Run it wants to inspect and
 * then reads the tables. Expected weights come from setting the generator back to the same seed
 * and repeating the draws in the order the Run makes them. The last tests cover counts that run
 * nothing, a count that is refused, and a sink that throws.
 */
#include "Experiment.h"
#include "OptimalTree.h"
#include "StoreSet.h"
#include "Stores.h"
#include "WeightGenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace obst {
namespace {

using reference::CopyOfProductStores;
using reference::FirstDifferenceFromProduct;

constexpr std::uint32_t Seed = 20261216;

// Gathers the points through the sink. Callers may drop the result and read the global stores
// instead, which hold the last size once this returns.
std::vector<GrowthPoint> RunAndCollect(std::int32_t count, std::int32_t weightBound, std::uint32_t seed = Seed)
{
    std::vector<GrowthPoint> points;
    RunExperiment(
        count, weightBound, [&](const GrowthPoint& point) { points.push_back(point); }, seed);
    return points;
}

std::array<std::uint8_t, 6> BytesOf(const TNodeName& name)
{
    // The copy takes sizeof name bytes, so a TNodeName may not be larger than the six bytes here.
    // Comparing raw bytes also covers the length byte and the padding, which a comparison of the
    // text alone could miss.
    std::array<std::uint8_t, 6> bytes{};
    std::memcpy(bytes.data(), &name, sizeof name);
    return bytes;
}

// The first byte is 32 as well, although a written name has its length there: "a1" is 2, 'a', '1'
// and three blanks.
constexpr std::array<std::uint8_t, 6> BlankBytes = {32, 32, 32, 32, 32, 32};

TEST(RunExperiment, EachSizeGivesItsStepCountAndCube)
{
    // The step count of size n is n(n+1)(n+2)/6, so size 3 gives 3 * 4 * 5 / 6 = 10, next to the
    // cube 27.
    EXPECT_EQ(RunAndCollect(3, 20), (std::vector<GrowthPoint>{{1, 1, 1}, {2, 4, 8}, {3, 10, 27}}));

    const std::vector<GrowthPoint> defaults = RunAndCollect(100, 20);
    ASSERT_EQ(defaults.size(), 100u);
    EXPECT_EQ(defaults.back(), (GrowthPoint{100, 100 * 101 * 102 / 6, 1'000'000}));
}

// Weights decide which root wins but not how many are tried, so even bounds of zero, below zero or
// at the top of the 32-bit range must give the same points.
TEST(RunExperiment, StepCountsDoNotDependOnBoundOrSeed)
{
    const std::vector<GrowthPoint> reference = RunAndCollect(25, 20, 1);
    for (const std::int32_t bound : {0, 1, -1, 1000, 400'000, 2147483647}) {
        for (const std::uint32_t seed : {0u, 7u, 0xFFFFFFFFu}) {
            EXPECT_EQ(RunAndCollect(25, bound, seed), reference) << "bound " << bound << ", seed " << seed;
        }
    }
}

TEST(RunExperiment, SizeOneNamesAndDrawsInOrder)
{
    RunAndCollect(1, 20);

    // Setting the seed again replays the Run's draws. Each draw moves the generator on, so key 1,
    // gap 0 and gap 1 have to be drawn in just this order.
    WeightGenerator = Seed;
    const std::int32_t key1 = DrawBelow(20) + 1;
    const std::int32_t gap0 = DrawBelow(20) + 1;
    const std::int32_t gap1 = DrawBelow(20) + 1;
    EXPECT_EQ(KeyWeights[1], key1);
    EXPECT_EQ(GapWeights[0], gap0);
    EXPECT_EQ(GapWeights[1], gap1);
    EXPECT_EQ(NameText(KeyNames[1]), "a1");
    EXPECT_EQ(NameText(GapNames[0]), "b0");
    EXPECT_EQ(NameText(GapNames[1]), "b1");
}

// Size n takes n key draws and n + 1 gap draws, 2n + 1 together. If the Run seeded again for every
// size, size 3 would start at the first draw instead of the ninth and the weights would not match.
TEST(RunExperiment, EverySizeDrawsAllKeysThenAllGapsWithoutReseeding)
{
    RunAndCollect(3, 1000);

    // Sizes 1 and 2 take 3 + 5 draws; size 3 draws keys 1 ... 3, then gaps 0 ... 3.
    WeightGenerator = Seed;
    for (int draw = 0; draw < 3 + 5; ++draw) {
        DrawBelow(1000);
    }
    for (std::int32_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(KeyWeights[k], DrawBelow(1000) + 1) << "key " << k;
    }
    for (std::int32_t k = 0; k <= 3; ++k) {
        EXPECT_EQ(GapWeights[k], DrawBelow(1000) + 1) << "gap " << k;
    }
    // The generator stops where the Run left it: 3 + 5 + 7 draws in all.
    const std::uint32_t afterRun = WeightGenerator;
    RunAndCollect(3, 1000);
    EXPECT_EQ(WeightGenerator, afterRun);
}

// A weight is a draw below the bound plus one. Bound 20 therefore gives 1 to 20, while bounds 0
// and 1 both leave 1 as the sole weight.
TEST(RunExperiment, WeightsFollowTheBound)
{
    struct Case {
        std::int32_t bound;
        std::int32_t lowest;
        std::int32_t highest;
    };
    for (const Case c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{20, 1, 20}}) {
        SCOPED_TRACE(c.bound);
        RunAndCollect(40, c.bound);
        for (std::int32_t k = 0; k <= 40; ++k) {
            EXPECT_GE(GapWeights[k], c.lowest);
            EXPECT_LE(GapWeights[k], c.highest);
            // Keys are numbered from 1, gaps from 0, so index 0 has a gap weight to check but no
            // key weight.
            if (k >= 1) {
                EXPECT_GE(KeyWeights[k], c.lowest);
                EXPECT_LE(KeyWeights[k], c.highest);
            }
        }
    }
}

TEST(RunExperiment, EverySizeStartsFromResetStores)
{
    // A larger Run first, so that the smaller one has stale cells to clear.
    RunAndCollect(12, 20);
    // Kept from size 12, beyond what the Run of 6 sizes below computes, to show at the end which
    // stores hold on to old content.
    const std::int32_t staleRoot = RootTable[0][12];
    const std::int32_t staleKeyWeight = KeyWeights[12];

    std::int32_t sizesChecked = 0;
    RunExperiment(
        6, 20,
        [&](const GrowthPoint& point) {
            // The checks sit in the sink because the next size resets the tables; after the Run
            // only size 6 could still be seen.
            const std::int32_t size = point.Size;
            SCOPED_TRACE(size);
            EXPECT_EQ(BytesOf(KeyNames[1]), (std::array<std::uint8_t, 6>{2, 'a', '1', 32, 32, 32}));
            EXPECT_EQ(BytesOf(KeyNames[size + 1]), BlankBytes);
            EXPECT_EQ(BytesOf(GapNames[size + 1]), BlankBytes);
            EXPECT_EQ(BytesOf(KeyNames[LargestSize]), BlankBytes);
            // The root name of the whole range has to be the name of the key that the root table
            // gives for the same cell.
            EXPECT_EQ(BytesOf(RootNameTable[0][size]), BytesOf(KeyNames[RootTable[0][size]]));
            for (std::int32_t k = 0; k <= LargestSize; ++k) {
                for (std::int32_t j = 0; j <= LargestSize; ++j) {
                    // Cells with k <= j <= size belong to the current size and hold results.
                    // Everything else, below the diagonal or past the size, must be as the reset
                    // left it.
                    if (k <= j && j <= size) {
                        continue;
                    }
                    ASSERT_EQ(WeightTable[k][j], 0) << k << "," << j;
                    ASSERT_EQ(CostTable[k][j], 0) << k << "," << j;
                    ASSERT_EQ(BytesOf(RootNameTable[k][j]), BlankBytes) << k << "," << j;
                }
            }
            // A failing ASSERT above leaves just this lambda, not the test. The size then goes
            // uncounted, and the check for 6 after the Run fails too.
            ++sizesChecked;
        },
        Seed);

    EXPECT_EQ(sizesChecked, 6);
    // Neither the root table nor the weights are reset: beyond size 6 they keep the larger Run's.
    EXPECT_EQ(RootTable[0][12], staleRoot);
    EXPECT_EQ(KeyWeights[12], staleKeyWeight);
}

// The Run tells its last size's tree as the tables hold it, whatever threads computed it.
TEST(RunExperiment, ReturnsTheTreeOfTheLastSize)
{
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        const std::optional<TreeSummary> tree = RunExperiment(
            45, 20, [](const GrowthPoint&) {}, Seed, CostPassSettings{.Threads = threads, .SmallestSharedSize = 1});
        // Stops the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->Size, 45);
        EXPECT_EQ(tree->Weight, WeightTable[0][45]);
        EXPECT_EQ(tree->Cost, CostTable[0][45]);
        EXPECT_EQ(tree->Root, RootTable[0][45]);
        EXPECT_EQ(tree->RootName, "a" + std::to_string(tree->Root));
    }
}

// With no size to run, the sink is not called, the result is empty and the stores stay as the Run
// of 4 sizes left them. The generator is seeded all the same, from the argument or, without one,
// from the clock.
TEST(RunExperiment, CountsOfZeroOrLessRunNothingButSeed)
{
    for (const std::int32_t count : {0, -5}) {
        SCOPED_TRACE(count);
        RunAndCollect(4, 20);
        const auto before = CopyOfProductStores();

        EXPECT_TRUE(RunAndCollect(count, 20, 77).empty());
        EXPECT_EQ(WeightGenerator, 77u);

        // A known value, so that the check below can tell that the call without a seed replaced
        // it.
        WeightGenerator = 12345;
        EXPECT_FALSE(RunExperiment(count, 20, [](const GrowthPoint&) { FAIL() << "no size may run"; }));
        EXPECT_NE(WeightGenerator, 12345u) << "seeded from the clock";

        EXPECT_EQ(FirstDifferenceFromProduct(*before), "");
    }
}

// The count is checked before seeding and before any store is touched. The call passes no seed, so
// seeding first would show as a generator value other than 4711.
TEST(RunExperiment, CountAboveTheStoresIsRefusedBeforeAnythingChanges)
{
    RunAndCollect(4, 20);
    const auto before = CopyOfProductStores();
    WeightGenerator = 4711;

    bool sinkCalled = false;
    try {
        RunExperiment(1000, 20, [&](const GrowthPoint&) { sinkCalled = true; });
        FAIL() << "a count of 1000 must be refused";
    } catch (const ECountTooLarge& error) {
        EXPECT_STREQ(error.what(), "Count 1000 is larger than 999, the largest size the tables hold");
    }

    EXPECT_FALSE(sinkCalled);
    EXPECT_EQ(WeightGenerator, 4711u);
    EXPECT_EQ(FirstDifferenceFromProduct(*before), "");
}

// The point is stored before the throw, so sizes 1 and 2 are both collected and size 3 does not
// start. Its cell in row 0 is still 0, even if an earlier test ran larger sizes, because preparing
// a size clears the cells beyond it.
TEST(RunExperiment, ErrorFromTheSinkEndsTheRunAndReachesTheCaller)
{
    struct SinkFailure {};
    std::vector<GrowthPoint> points;
    EXPECT_THROW(RunExperiment(
                     5, 20,
                     [&](const GrowthPoint& point) {
                         points.push_back(point);
                         if (point.Size == 2) {
                             throw SinkFailure{};
                         }
                     },
                     Seed),
                 SinkFailure);

    EXPECT_EQ(points.size(), 2u);
    // The stores keep the size in progress.
    EXPECT_NE(WeightTable[0][2], 0);
    EXPECT_EQ(WeightTable[0][3], 0);
}

} // namespace
} // namespace obst
