// The product engine against the plain reference: every store byte for byte, the carried best
// root and the step count after every size, on every instruction set this machine runs.

#include "CostPass.h"
#include "CostPassControl.h"
#include "Experiment.h"
#include "OptimalTree.h"
#include "ReferenceEngine.h"
#include "StoreSet.h"
#include "WeightGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace obst {
namespace {

using reference::FirstDifferenceFromProduct;

// Bounds that reach every path: ties everywhere (0 and 1), ordinary weights, cells at the
// ceiling with carried roots (1000, 333334, 400000), and sums that wrap (negative and huge).
const std::vector<std::int32_t> WeightBounds = {20, 1, 0, -1, -5, 1000, 333334, 400000, 2147483647};

class EngineAgainstReference : public ::testing::Test {
protected:
    // Runs sizes firstSize ... count in both engines from the same seed, comparing after every
    // size.
    void ExpectSameRun(std::int32_t count, std::int32_t weightBound, std::uint32_t seed, std::int32_t firstSize = 1)
    {
        SCOPED_TRACE(::testing::Message() << "bound " << weightBound << ", seed " << seed << ", on "
                                          << CostPassTarget());
        WeightGenerator = seed;
        std::uint32_t referenceGenerator = seed;
        std::int32_t bestRoot = 1;
        std::int32_t referenceBestRoot = 1;
        for (std::int32_t size = firstSize; size <= count; ++size) {
            PrepareSize(size, weightBound);
            const std::int32_t stepCount = ComputeOptimalTree(size, bestRoot);
            reference::PrepareSize(*reference_, size, weightBound, referenceGenerator);
            const std::int32_t referenceStepCount = reference::ComputeOptimalTree(*reference_, size, referenceBestRoot);

            ASSERT_EQ(stepCount, referenceStepCount) << "size " << size;
            ASSERT_EQ(bestRoot, referenceBestRoot) << "size " << size;
            ASSERT_EQ(FirstDifferenceFromProduct(*reference_), "") << "size " << size;
        }
    }

    std::unique_ptr<reference::StoreSet> reference_ = reference::MakeStoreSet();
};

TEST_F(EngineAgainstReference, SmallSizesOnEveryInstructionSet)
{
    for (const std::int64_t target : SupportedCostPassTargets()) {
        UseCostPassTarget(target);
        for (const std::int32_t weightBound : WeightBounds) {
            for (const std::uint32_t seed : {1u, 0xDEADBEEFu}) {
                ExpectSameRun(40, weightBound, seed);
            }
        }
    }
    UseCostPassTarget(0);
}

TEST_F(EngineAgainstReference, LargerSizesThenASmallerRunOverTheirCells)
{
    ExpectSameRun(200, 20, 7);
    ExpectSameRun(60, 400000, 8);
    ExpectSameRun(30, 2147483647, 9);
}

// The last cells of the largest size end where the engine's own copies of the costs end.
TEST_F(EngineAgainstReference, LargestSizeOnItsOwn)
{
    ExpectSameRun(LargestSize, 20, 5, LargestSize);
}

TEST_F(EngineAgainstReference, WholeRunsThroughTheSink)
{
    ExpectSameRun(50, 20, 3);

    std::uint32_t referenceGenerator = 11;
    std::int32_t referenceBestRoot = 1;
    std::int32_t sizes = 0;
    RunExperiment(
        35, 1000,
        [&](const GrowthPoint& point) {
            ++sizes;
            reference::PrepareSize(*reference_, point.Size, 1000, referenceGenerator);
            const std::int32_t stepCount = reference::ComputeOptimalTree(*reference_, point.Size, referenceBestRoot);
            ASSERT_EQ(point, (GrowthPoint{point.Size, stepCount, point.Size * point.Size * point.Size}));
            ASSERT_EQ(FirstDifferenceFromProduct(*reference_), "") << "size " << point.Size;
        },
        11);
    EXPECT_EQ(sizes, 35);
}

} // namespace
} // namespace obst
