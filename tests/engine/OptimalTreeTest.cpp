/*
 * Checks ComputeOptimalTree on hand-placed weights, with the expected table cells worked out by
 * hand. PlaceInputs has to come first, since it prepares the global stores for the size and then
 * puts in the weights; the computation fills the weight, cost, root and root name tables, which
 * the tests read directly. The best root is passed by reference and carries over from cell to
 * cell, so it starts at 1 before each computation. Further tests cover ties, the cost ceiling,
 * wrapping sums, step counts and leftover table content.
 */
#include "OptimalTree.h"
#include "Experiment.h"
#include "Stores.h"
#include "WrapArithmetic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace obst {
namespace {

// Names and weights of one size, as a Run would leave them: gaps q(0 ... n), keys p(1 ... n).
void PlaceInputs(const std::vector<std::int32_t>& gapWeights, const std::vector<std::int32_t>& keyWeights)
{
    // Supplies the node names and cleared tables. The weights it draws are replaced below, so
    // gapWeights needs one entry more than keyWeights; with fewer, a drawn weight would remain.
    PrepareSize(static_cast<std::int32_t>(keyWeights.size()), 1);
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(gapWeights.size()); ++k) {
        GapWeights[k] = gapWeights[static_cast<std::size_t>(k)];
    }
    for (std::int32_t k = 1; k <= static_cast<std::int32_t>(keyWeights.size()); ++k) {
        // Keys count from 1 but the vector from 0, so its first entry becomes KeyWeights[1].
        KeyWeights[k] = keyWeights[static_cast<std::size_t>(k - 1)];
    }
}

std::string NameOf(std::int32_t k, std::int32_t j)
{
    return std::string(NameText(RootNameTable[k][j]));
}

// A cell's weight grows from the one to its left by the new key and the gap of the row start, not
// the gap at the new end. Cell (0,1) thus has weight 9, and since both subtrees cost 0, its cost
// is 9 too.
TEST(ComputeOptimalTree, SizeOneCountsTheRowStartGapOncePerGap)
{
    PlaceInputs({2, 7}, {5});
    std::int32_t bestRoot = 1;

    EXPECT_EQ(ComputeOptimalTree(1, bestRoot), 1);

    EXPECT_EQ(WeightTable[0][0], 2);
    EXPECT_EQ(WeightTable[1][1], 7);
    EXPECT_EQ(WeightTable[0][1], 9); // 2 + 5 + 2, not 2 + 5 + 7
    EXPECT_EQ(CostTable[0][0], 0);
    EXPECT_EQ(CostTable[1][1], 0);
    EXPECT_EQ(CostTable[0][1], 9);
    EXPECT_EQ(RootTable[0][0], 0);
    EXPECT_EQ(RootTable[1][1], 1);
    EXPECT_EQ(RootTable[0][1], 1);
    EXPECT_EQ(NameOf(0, 0), "b0");
    EXPECT_EQ(NameOf(1, 1), "b1");
    EXPECT_EQ(NameOf(0, 1), "a1");
}

// For cell (0,2), root 1 costs 0 + 3 + 5 and root 2 costs 3 + 0 + 5. Both give 8, and the first
// one tried stays because a later root must be strictly cheaper. The 4 steps are one for each of
// the two single-key cells and two for this one.
TEST(ComputeOptimalTree, EqualCostsKeepTheSmallestRoot)
{
    PlaceInputs({1, 1, 1}, {1, 1});
    std::int32_t bestRoot = 1;

    EXPECT_EQ(ComputeOptimalTree(2, bestRoot), 4);

    EXPECT_EQ(WeightTable[0][1], 3);
    EXPECT_EQ(WeightTable[1][2], 3);
    EXPECT_EQ(WeightTable[0][2], 5);
    EXPECT_EQ(CostTable[0][1], 3);
    EXPECT_EQ(CostTable[1][2], 3);
    EXPECT_EQ(CostTable[0][2], 8);
    EXPECT_EQ(RootTable[0][2], 1);
    EXPECT_EQ(NameOf(0, 2), "a1");
}

// Cell (0,2) has weight 3 q(0) + 2. Root 1 adds 3 and root 2 adds 2 q(0) + 1, so neither gets
// below the ceiling. The cost stays at the ceiling, and the root is the one last found, 2 from
// cell (1,2), although root 1 would be cheaper.
TEST(ComputeOptimalTree, CellWithNoCandidateBelowTheCeilingCarriesTheLatestRoot)
{
    // 3 q(0) + 5 is not below the ceiling, 2 q(0) + 1 is.
    constexpr std::int32_t q0 = 400'000;
    PlaceInputs({q0, 1, 1}, {1, 1});
    std::int32_t bestRoot = 1;

    ComputeOptimalTree(2, bestRoot);

    EXPECT_EQ(WeightTable[0][1], 2 * q0 + 1);
    EXPECT_EQ(CostTable[0][1], 2 * q0 + 1);
    EXPECT_EQ(RootTable[0][1], 1);
    EXPECT_EQ(WeightTable[1][2], 3);
    EXPECT_EQ(CostTable[1][2], 3);
    EXPECT_EQ(RootTable[1][2], 2);
    EXPECT_EQ(WeightTable[0][2], 3 * q0 + 2);
    EXPECT_EQ(CostTable[0][2], CostCeiling);
    EXPECT_EQ(RootTable[0][2], 2);
    EXPECT_EQ(NameOf(0, 2), "a2");
    EXPECT_EQ(bestRoot, 2);
}

TEST(ComputeOptimalTree, SumsWrapAroundAndCompareSigned)
{
    constexpr std::int32_t quarter = 1 << 30;
    // The weight of cell (0,1) is q(0) + p(1) + q(0), three quarters of the 32-bit range. The 1 of
    // gap 1 does not enter it.
    PlaceInputs({quarter, 1}, {quarter});
    std::int32_t bestRoot = 1;

    ComputeOptimalTree(1, bestRoot);

    // 3 * 2^30 wraps to -2^30, which is below the ceiling and wins.
    EXPECT_EQ(WeightTable[0][1], -quarter);
    EXPECT_EQ(CostTable[0][1], -quarter);
    EXPECT_EQ(RootTable[0][1], 1);
}

// A cell spanning d keys tries d roots, and size n has n - d + 1 such cells, which adds up to
// n(n+1)(n+2)/6. Size 10 gives 10 * 11 * 12 / 6 = 220, and the largest size still fits a 32-bit
// integer.
TEST(ComputeOptimalTree, StepCountDependsOnTheSizeAlone)
{
    struct Case {
        std::int32_t size;
        std::int32_t stepCount;
    };
    const std::vector<Case> cases = {{1, 1}, {2, 4}, {3, 10}, {10, 220}, {100, 171'700}, {LargestSize, 166'666'500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto count = static_cast<std::size_t>(c.size);
        std::vector<std::int32_t> gaps(count + 1), keys(count);
        for (std::size_t m = 0; m <= count; ++m) {
            gaps[m] = static_cast<std::int32_t>(m % 7) + 1;
            // There is one key fewer than gaps, so the last round sets a gap alone.
            if (m < count) {
                keys[m] = static_cast<std::int32_t>(m * 13 % 20) + 1;
            }
        }
        PlaceInputs(gaps, keys);
        std::int32_t bestRoot = 1;
        EXPECT_EQ(ComputeOptimalTree(c.size, bestRoot), c.stepCount);
    }
    // The largest size reaches the last row and column of the tables.
    EXPECT_EQ(RootTable[LargestSize][LargestSize], LargestSize);
    EXPECT_EQ(WeightTable[LargestSize][LargestSize], GapWeights[LargestSize]);
    EXPECT_EQ(NameOf(LargestSize, LargestSize), "b999");
}

TEST(ComputeOptimalTree, EarlierTableContentDoesNotEnterTheResult)
{
    PlaceInputs({3, 1, 4, 1, 5, 9}, {2, 6, 5, 3, 5});
    std::int32_t bestRoot = 1;
    ComputeOptimalTree(5, bestRoot);
    std::vector<std::int32_t> costs, weights, roots;
    for (std::int32_t k = 0; k <= 5; ++k) {
        for (std::int32_t j = k; j <= 5; ++j) {
            costs.push_back(CostTable[k][j]);
            weights.push_back(WeightTable[k][j]);
            roots.push_back(RootTable[k][j]);
        }
    }

    // Spoils every cost and weight the computation will fill, so reading a cell before writing it
    // would change the result.
    for (std::int32_t k = 0; k <= 5; ++k) {
        for (std::int32_t j = k; j <= 5; ++j) {
            CostTable[k][j] = 0x7F7F7F7F;
            WeightTable[k][j] = 0x55555555;
        }
    }
    // The root table is filled whole, including cells the computation does not reach, which the
    // last check of this test relies on.
    for (std::int32_t k = 0; k <= LargestSize; ++k) {
        RootTable[k].fill(0x33333333);
    }
    // Set back because the first computation changed it, and a cell without a candidate would take
    // its root from here.
    bestRoot = 1;
    ComputeOptimalTree(5, bestRoot);

    // Walks the saved values in the same row by row order in which they were stored.
    std::size_t cell = 0;
    for (std::int32_t k = 0; k <= 5; ++k) {
        for (std::int32_t j = k; j <= 5; ++j, ++cell) {
            EXPECT_EQ(CostTable[k][j], costs[cell]) << k << "," << j;
            EXPECT_EQ(WeightTable[k][j], weights[cell]) << k << "," << j;
            EXPECT_EQ(RootTable[k][j], roots[cell]) << k << "," << j;
        }
    }
    // Cells below the diagonal are never touched.
    EXPECT_EQ(RootTable[5][0], 0x33333333);
}

} // namespace
} // namespace obst
