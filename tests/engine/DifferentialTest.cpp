// The product engine against the plain reference: every store byte for byte, the carried best
// root and the step count after every size, on every instruction set and vector width this machine
// runs, on one thread and spread over several.

#include "CostPassControl.h"
#include "Experiment.h"
#include "OptimalTree.h"
#include "ReferenceEngine.h"
#include "Stores.h"
#include "StoreSet.h"
#include "WeightGenerator.h"

#include <hwy/highway.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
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
                                          << CostPassVariantName({settings_.Target, settings_.VectorBits}) << ", "
                                          << settings_.Threads << " threads");
        WeightGenerator = seed;
        std::uint32_t referenceGenerator = seed;
        for (std::int32_t size = firstSize; size <= count; ++size) {
            PrepareSize(size, weightBound);
            reference::PrepareSize(*reference_, size, weightBound, referenceGenerator);
            ExpectSameSize(size);
            if (HasFatalFailure()) {
                return;
            }
        }
    }

    // Builds the tables of a size prepared in both engines and compares them.
    void ExpectSameSize(std::int32_t size)
    {
        const std::int32_t stepCount = ComputeOptimalTree(size, bestRoot_, settings_);
        const std::int32_t referenceStepCount = reference::ComputeOptimalTree(*reference_, size, referenceBestRoot_);
        ASSERT_EQ(stepCount, referenceStepCount) << "size " << size;
        ASSERT_EQ(bestRoot_, referenceBestRoot_) << "size " << size;
        ASSERT_EQ(FirstDifferenceFromProduct(*reference_), "") << "size " << size;
    }

    // Runs sizes 1 ... count through RunExperiment from the seed, comparing each size as the sink
    // receives it.
    void ExpectSameRunThroughTheSink(std::int32_t count, std::int32_t weightBound, std::uint32_t seed)
    {
        std::uint32_t referenceGenerator = seed;
        std::int32_t referenceBestRoot = 1;
        std::int32_t sizes = 0;
        RunExperiment(
            count, weightBound,
            [&](const GrowthPoint& point) {
                ++sizes;
                reference::PrepareSize(*reference_, point.Size, weightBound, referenceGenerator);
                const std::int32_t stepCount = reference::ComputeOptimalTree(*reference_, point.Size, referenceBestRoot);
                ASSERT_EQ(point, (GrowthPoint{point.Size, stepCount, point.Size * point.Size * point.Size}));
                ASSERT_EQ(FirstDifferenceFromProduct(*reference_), "") << "size " << point.Size;
            },
            seed, settings_);
        EXPECT_EQ(sizes, count);
    }

    // From the stores as earlier tests of this process left them: the stores a size does not
    // write keep their content in both engines.
    std::unique_ptr<reference::StoreSet> reference_ = reference::CopyOfProductStores();
    std::int32_t bestRoot_ = 1;
    std::int32_t referenceBestRoot_ = 1;
    CostPassSettings settings_;
};

// The tests that spread sizes over threads, which ThreadSanitizer runs again.
class EngineAgainstReferenceOnThreads : public EngineAgainstReference {};

TEST_F(EngineAgainstReference, SmallSizesOnEveryVariant)
{
    for (const CostPassVariant variant : SupportedCostPassVariants()) {
        settings_.Target = variant.Target;
        settings_.VectorBits = variant.VectorBits;
        for (const std::int32_t weightBound : WeightBounds) {
            for (const std::uint32_t seed : {1u, 0xDEADBEEFu}) {
                ExpectSameRun(40, weightBound, seed);
            }
        }
    }
}

// Threads take ranges of whole vectors, so sizes up to 200 give two and three threads both even
// and uneven splits, and ranges that the later lengths of a group leave empty.
TEST_F(EngineAgainstReferenceOnThreads, SplitSizesAlike)
{
    settings_.SmallestSharedSize = 1;
    settings_.Threads = 2;
    ExpectSameRun(200, 20, 21);
    ExpectSameRun(120, 2147483647, 22);
    settings_.Threads = 3;
    ExpectSameRun(200, 400000, 23);
    ExpectSameRun(120, -1, 24);
}

TEST_F(EngineAgainstReferenceOnThreads, EveryVariant)
{
    settings_.SmallestSharedSize = 1;
    for (const CostPassVariant variant : SupportedCostPassVariants()) {
        settings_.Target = variant.Target;
        settings_.VectorBits = variant.VectorBits;
        settings_.Threads = 2;
        ExpectSameRun(100, 20, 25);
        settings_.Threads = 3;
        ExpectSameRun(100, 2147483647, 26);
    }
}

TEST_F(EngineAgainstReference, LargerSizesThenASmallerRunOverTheirCells)
{
    ExpectSameRun(200, 20, 7);
    ExpectSameRun(60, 400000, 8);
    ExpectSameRun(30, 2147483647, 9);
}

// The last cells of the largest size end where the engine's own copies of the costs end; both
// passes, and cells at the ceiling, on the threads a large size uses.
TEST_F(EngineAgainstReferenceOnThreads, LargestSizeOnItsOwn)
{
    for (const std::int32_t weightBound : {20, -1, 2147483647, 400000}) {
        ExpectSameRun(LargestSize, weightBound, 5, LargestSize);
    }
}

// From about 480 keys on (with a second-level cache of 1 MB; 999 with any up to 4 MB) writing a
// group's rows asks for the next rows' lines ahead, as far as the end of each thread's range: the
// largest size on every variant, over three threads, whose ranges end inside the rows and at
// their end.
TEST_F(EngineAgainstReferenceOnThreads, LargestSizeOnEveryVariant)
{
    settings_.Threads = 3;
    for (const CostPassVariant variant : SupportedCostPassVariants()) {
        settings_.Target = variant.Target;
        settings_.VectorBits = variant.VectorBits;
        ExpectSameRun(LargestSize, 20, 6, LargestSize);
    }
}

// Sizes of one process on the variants in turn, larger after smaller and smaller after larger,
// packed and exact: the passes by blocks and by lengths each fill only their own part of the
// scratch, so each takes over what the other and other sizes left.
TEST_F(EngineAgainstReference, VariantsInTurnFromSizeToSize)
{
    const std::vector<CostPassVariant> variants = SupportedCostPassVariants();
    std::vector<std::int32_t> sizes = {LargestSize, 1, 2, 400};
    for (std::int32_t size = 150; size >= 100; --size) {
        sizes.push_back(size);
    }
    for (std::int32_t size = 3; size <= 60; ++size) {
        sizes.push_back(size);
    }
    const std::int32_t weightBounds[] = {20, -1, 400000};
    std::uint32_t referenceGenerator = 57;
    WeightGenerator = 57;
    std::size_t turn = 0;
    for (const std::int32_t size : sizes) {
        const CostPassVariant variant = variants[turn % variants.size()];
        // Shifted once a round of the variants, so that each variant meets every bound.
        const std::int32_t weightBound = weightBounds[(turn + turn / variants.size()) % std::size(weightBounds)];
        ++turn;
        settings_.Target = variant.Target;
        settings_.VectorBits = variant.VectorBits;
        SCOPED_TRACE(::testing::Message() << CostPassVariantName(variant) << ", bound " << weightBound);
        PrepareSize(size, weightBound);
        reference::PrepareSize(*reference_, size, weightBound, referenceGenerator);
        ExpectSameSize(size);
        ASSERT_FALSE(HasFatalFailure());
    }
}

// The passes by blocks lay a size's copies out with rows farther apart as sizes grow, from 112
// keys on elsewhere, on huge pages, and from 320 keys on each copy on huge pages of its own: the
// sizes on either side of each step, alone after a larger size, on both passes, on one thread and
// on two.
TEST_F(EngineAgainstReferenceOnThreads, SizesWhereTheCopiesLayoutChanges)
{
    settings_.SmallestSharedSize = 1;
    for (const int threads : {1, 2}) {
        settings_.Threads = threads;
        for (const std::int32_t size : {528, 527, 320, 319, 272, 271, 144, 143, 112, 111, 80, 79}) {
            ExpectSameRun(size, 20, 43, size);
            ExpectSameRun(size, -1, 44, size);
        }
    }
}

// One process, one variant after another: sizes on both sides of every change of the copies'
// layout (the strides, the copies apart on huge pages from 112 keys on, a huge page per copy from
// 320 on), each right after a size whose copies lay elsewhere and were packed or exact, so that
// every copy starts on numbers another size's copies left behind.
TEST_F(EngineAgainstReference, SizesAcrossTheCopiesLayoutsInTurnOnEveryVariant)
{
    struct Case {
        std::int32_t size;
        std::int32_t weightBound;
    };
    const Case cases[] = {{LargestSize, 1'000'000}, {319, -1},  {320, 20},   {112, 2147483647}, {111, 1000},
                          {320, 1'000'001},         {319, 400}, {80, -5},    {79, 1'000'000},   {144, 20},
                          {143, -1},                {272, 400}, {271, 20},   {528, -1},         {527, 300},
                          {1, 20},                  {LargestSize, 100}};
    for (const CostPassVariant variant : SupportedCostPassVariants()) {
        settings_.Target = variant.Target;
        settings_.VectorBits = variant.VectorBits;
        for (const Case c : cases) {
            ExpectSameRun(c.size, c.weightBound, 45, c.size);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// So that the cases keep testing what they are meant to: some cells of the size at the
// ceiling and some below it.
void ExpectCellsOnBothSidesOfTheCeiling(std::int32_t size)
{
    std::int64_t atCeiling = 0;
    std::int64_t below = 0;
    for (std::int32_t k = 0; k < size; ++k) {
        for (std::int32_t j = k + 1; j <= size; ++j) {
            ++(CostTable[k][j] == CostCeiling ? atCeiling : below);
        }
    }
    EXPECT_GT(atCeiling, 0) << "size " << size;
    EXPECT_GT(below, 0) << "size " << size;
}

// Packed cells whose costs cross the ceiling inside the blocks' rows, where the chain adds a
// left part not held to the ceiling: bounds whose costs reach it at middle lengths, and weights
// taken from a few values that make sums of costs at the ceiling, just below it and of nothing.
TEST_F(EngineAgainstReference, PackedCostsAroundTheCeilingOnEveryVariant)
{
    struct Case {
        std::int32_t size;
        std::int32_t weightBound;
    };
    const std::int32_t nearCeiling[] = {0, 1, 333'333, 499'999, 500'000, 999'999, 1'000'000};
    constexpr std::int32_t values = 7;
    for (const CostPassVariant variant : SupportedCostPassVariants()) {
        settings_.Target = variant.Target;
        settings_.VectorBits = variant.VectorBits;
        for (const Case c : {Case{LargestSize, 300}, Case{320, 600}, Case{150, 1500}, Case{64, 4000}}) {
            ExpectSameRun(c.size, c.weightBound, 46, c.size);
            ASSERT_FALSE(HasFatalFailure());
            ExpectCellsOnBothSidesOfTheCeiling(c.size);
        }
        for (const std::int32_t size : {LargestSize, 320, 47}) {
            SCOPED_TRACE(::testing::Message() << CostPassVariantName(variant) << ", size " << size);
            std::uint32_t referenceGenerator = 0;
            WeightGenerator = 0;
            PrepareSize(size, 1);
            reference::PrepareSize(*reference_, size, 1, referenceGenerator);
            std::uint32_t pick = 47;
            for (std::int32_t k = 0; k <= size; ++k) {
                GapWeights[k] = reference_->GapWeights[k] = nearCeiling[DrawBelow(pick, values)];
                if (k >= 1) {
                    // Keys mostly light, so that many cells stay below the ceiling.
                    const std::int32_t weight = nearCeiling[DrawBelow(pick, 3) == 0 ? DrawBelow(pick, values) : 0];
                    KeyWeights[k] = reference_->KeyWeights[k] = weight;
                }
            }
            ExpectSameSize(size);
            ASSERT_FALSE(HasFatalFailure());
            ExpectCellsOnBothSidesOfTheCeiling(size);
        }
    }
}

// Weights up to 1,000,000 take the packed pass; a Run with bound 1,000,001 switches between the
// passes from size to size, as a weight of 1,000,001 is drawn or not.
TEST_F(EngineAgainstReference, BoundsAtTheSwitchBetweenThePasses)
{
    for (const std::int32_t weightBound : {1'000'000, 1'000'001}) {
        ExpectSameRun(60, weightBound, 31);
    }
}

// Every weight the largest the packed pass takes, at the largest size: weights near 2^31, every
// cell at the ceiling, and packed sums of two costs at the ceiling plus a capped weight, the
// largest the packed candidates hold.
TEST_F(EngineAgainstReference, LargestPackedWeightEverywhere)
{
    for (const CostPassVariant variant : SupportedCostPassVariants()) {
        settings_.Target = variant.Target;
        settings_.VectorBits = variant.VectorBits;
        SCOPED_TRACE(CostPassVariantName(variant));
        std::uint32_t referenceGenerator = 0;
        WeightGenerator = 0;
        PrepareSize(LargestSize, 1);
        reference::PrepareSize(*reference_, LargestSize, 1, referenceGenerator);
        for (std::int32_t k = 0; k <= LargestSize; ++k) {
            GapWeights[k] = reference_->GapWeights[k] = 1'000'000;
            if (k >= 1) {
                KeyWeights[k] = reference_->KeyWeights[k] = 1'000'000;
            }
        }
        ExpectSameSize(LargestSize);
    }
}

// Cell (0, 1) costs 2 q(0) + p(1): once just below the ceiling and once at it, on the packed pass
// and, with q(3) outside the packed range (it weighs only row 3), on the exact one.
TEST_F(EngineAgainstReference, CostsJustBelowAndAtTheCeilingOnBothPasses)
{
    struct Case {
        std::int32_t keyWeight1;
        std::int32_t cost;
    };
    for (const Case c : {Case{1, CostCeiling - 1}, Case{2, CostCeiling}}) {
        for (const std::int32_t gapWeight3 : {1, -7}) {
            SCOPED_TRACE(::testing::Message() << "p(1) " << c.keyWeight1 << ", q(3) " << gapWeight3);
            constexpr std::int32_t size = 40;
            std::uint32_t referenceGenerator = 0;
            WeightGenerator = 0;
            PrepareSize(size, 3);
            reference::PrepareSize(*reference_, size, 3, referenceGenerator);
            GapWeights[0] = reference_->GapWeights[0] = 499'999;
            KeyWeights[1] = reference_->KeyWeights[1] = c.keyWeight1;
            GapWeights[3] = reference_->GapWeights[3] = gapWeight3;
            ExpectSameSize(size);
            EXPECT_EQ(CostTable[0][1], c.cost);
        }
    }
}

// The choice belongs to the process, so it is made in a process of its own (the test run again
// alone). Sizes below the calibration size leave it unmade; the sizes from it on, their results
// unchanged while the variants alternate, choose one of at least 256-bit vectors (unless the
// machine has none), of the best instruction set or AVX2, for each kind of pass apart.
TEST_F(EngineAgainstReference, VariantChosenFromTheCalibrationSizeOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto chooseInFreshProcess = [this] {
        const std::vector<CostPassVariant> supported = SupportedCostPassVariants();
        struct Case {
            CostPassKind kind;
            std::int32_t weightBound;
        };
        for (const Case c : {Case{CostPassKind::Packed, 20}, Case{CostPassKind::Exact, -1}}) {
            ExpectSameRun(CostPassCalibrationSize - 1, c.weightBound, 41, CostPassCalibrationSize - 2);
            EXPECT_EQ(ChosenCostPassVariant(c.kind), std::nullopt);
            // At most three candidates.
            ExpectSameRun(CostPassCalibrationSize + 3 * CostPassSamplesPerCandidate - 1, c.weightBound, 42,
                          CostPassCalibrationSize);
            const std::optional<CostPassVariant> chosen = ChosenCostPassVariant(c.kind);
            ASSERT_TRUE(chosen.has_value());
            EXPECT_NE(std::find(supported.begin(), supported.end(), *chosen), supported.end());
            EXPECT_GE(chosen->VectorBits, std::min(256, supported.front().VectorBits));
            EXPECT_TRUE(chosen->Target == supported.front().Target || chosen->Target == HWY_AVX2);
        }
        // The process's failures, where the test that started it shows them.
        const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
        for (int part = 0; part < result.total_part_count(); ++part) {
            std::cerr << result.GetTestPartResult(part).file_name() << ":"
                      << result.GetTestPartResult(part).line_number() << ": "
                      << result.GetTestPartResult(part).message() << "\n";
        }
        std::exit(result.Failed() ? 1 : 0);
    };
    EXPECT_EXIT(chooseInFreshProcess(), ::testing::ExitedWithCode(0), "");
}

TEST_F(EngineAgainstReference, WholeRunsThroughTheSink)
{
    ExpectSameRun(50, 20, 3);

    for (const std::int32_t weightBound : {1000, 400000}) {
        ExpectSameRunThroughTheSink(35, weightBound, 11);
    }
}

// The window prepares the first Run on a thread of its own: it blanks the name table, starts the
// pass's threads and faults in the copies. A Run started meanwhile waits for it (ThreadSanitizer
// reports one that does not); its sizes pass from the small sizes' copies to the huge pages of the
// others and share over those threads.
TEST_F(EngineAgainstReferenceOnThreads, RunStartedWhileTheFirstRunIsPrepared)
{
    settings_.SmallestSharedSize = 100;
    PrepareRunsInBackground();
    ExpectSameRunThroughTheSink(130, 20, 12);
}

} // namespace
} // namespace obst
