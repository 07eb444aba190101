#include "CostPassControl.h"
#include "Errors.h"
#include "OptimalTree.h"

#include <hwy/highway.h>
#include <hwy/targets.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace obst;

// The engine asks the processor itself, without Highway's library; Highway's own choice is the
// independent word. A feature the engine's list lacks (say, after a Highway upgrade) would make
// it skip a target that Highway runs.
TEST(CostPassTargets, AreTheCompiledOnesHighwayRunsHereBestFirst)
{
    const std::int64_t runnable = hwy::SupportedTargets();
    std::vector<std::int64_t> expected;
    // Highway's better targets have the lower bits.
    for (std::int64_t bits = HWY_TARGETS; bits != 0; bits &= bits - 1) {
        const std::int64_t target = bits & -bits;
        if ((runnable & target) != 0) {
            expected.push_back(target);
        }
    }
    EXPECT_EQ(SupportedCostPassTargets(), expected);
}

// A Run asked for an instruction set or width this machine does not run is refused, not run on
// another.
TEST(CostPassTargets, OneTheMachineDoesNotRunIsRefused)
{
    std::int32_t bestRoot = 1;
    for (const CostPassVariant variant :
         {CostPassVariant{HWY_SVE2, 0}, CostPassVariant{HWY_AVX2, 512}, CostPassVariant{0, 64}}) {
        EXPECT_THROW(ComputeOptimalTree(1, bestRoot,
                                        CostPassSettings{.Target = variant.Target, .VectorBits = variant.VectorBits}),
                     EError);
        EXPECT_THROW(CostPassVariantName(variant), EError);
    }
}

TEST(ProcessorHasFeature, UnknownFeaturesReadAsMissing)
{
    EXPECT_FALSE(ProcessorHasFeature("amx-tile"));
    EXPECT_FALSE(ProcessorHasFeature(""));
}
