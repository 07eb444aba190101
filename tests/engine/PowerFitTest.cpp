/*
 * Checks the fit of sizes and values to a power law, coefficient times size to an exponent, first
 * on generated curves whose answer is known and then on the step counts of real Runs. Sampled
 * turns a formula into points, which go either straight to FitPowerLaw or to FitGrowth, which
 * first leaves out the small sizes. Results are optional, so a test asserts that there is a fit
 * before reading it. The rounding of an exponent for display is tested separately.
 */
#include "PowerFit.h"
#include "Experiment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace obst {
namespace {

// Both ends are included, so 1 to 8 gives eight points.
std::vector<SizedValue> Sampled(std::int32_t first, std::int32_t last, const std::function<double(double)>& value)
{
    std::vector<SizedValue> points;
    for (std::int32_t size = first; size <= last; ++size) {
        points.push_back({size, value(size)});
    }
    return points;
}

TEST(FitPowerLaw, RecoversKnownGrowth)
{
    struct Case {
        std::string Name;
        std::function<double(double)> Value;
        double Coefficient;
        double Exponent;
        double Tolerance; // of the exponent, and relative of the coefficient
        // For the constant this is exactly 1. Its values have no spread, so the usual quotient
        // behind R squared would be 0 / 0, and the fit has to report a perfect match instead.
        double LeastRSquared;
    };
    const std::vector<Case> cases = {
        {"3 n^2", [](double n) { return 3 * n * n; }, 3, 2, 5e-4, 1 - 1e-12},
        {"n^3 / 2", [](double n) { return n * n * n / 2; }, 0.5, 3, 5e-4, 1 - 1e-12},
        {"n^3 / 2, within 5 % either way", [](double n) { return n * n * n / 2 * (1 + 0.05 * std::sin(n)); }, 0.5, 3,
         0.01, 0.999},
        {"constant 7", [](double) { return 7.0; }, 7, 0, 5e-4, 1},
        {"2e-9 n^2.5", [](double n) { return 2e-9 * std::pow(n, 2.5); }, 2e-9, 2.5, 5e-4, 1 - 1e-12},
    };
    for (const Case& known : cases) {
        const std::optional<PowerFit> fit = FitPowerLaw(Sampled(10, 999, known.Value));
        ASSERT_TRUE(fit) << known.Name;
        EXPECT_NEAR(fit->Exponent, known.Exponent, known.Tolerance) << known.Name;
        // Dividing makes the error relative, which matters for a coefficient as small as 2e-9. It
        // gets ten times the exponent's tolerance because a small error in the slope is multiplied
        // by the logarithm of the size, about 6 on average here, when it reaches the coefficient.
        EXPECT_NEAR(fit->Coefficient / known.Coefficient, 1, known.Tolerance * 10) << known.Name;
        EXPECT_GE(fit->RSquared, known.LeastRSquared) << known.Name;
        EXPECT_LE(fit->RSquared, 1) << known.Name;
    }
}

TEST(FitPowerLaw, NoiseLowersRSquared)
{
    // The factor runs between 0.5 and 1.5. It stays positive, so every value keeps its logarithm
    // and the scatter alone lowers R squared.
    const auto noisy = [](double n) { return n * n * (1 + 0.5 * std::sin(n)); };
    const std::optional<PowerFit> fit = FitPowerLaw(Sampled(10, 100, noisy));
    ASSERT_TRUE(fit);
    EXPECT_LT(fit->RSquared, 0.95);
    EXPECT_GT(fit->RSquared, 0.5);
}

TEST(FitPowerLaw, LeavesOutValuesWithoutLogarithmAndNeedsTwoSizes)
{
    std::vector<SizedValue> points = Sampled(1, 50, [](double n) { return n * n; });
    // A value of zero, a value below zero and a size of zero have no usable logarithm. If one of
    // them entered the fit, the exponent could not stay within 1e-9 of 2.
    points.push_back({60, 0});
    points.push_back({70, -5});
    points.push_back({0, 1});
    const std::optional<PowerFit> fit = FitPowerLaw(points);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->Exponent, 2, 1e-9);

    EXPECT_FALSE(FitPowerLaw({}));
    EXPECT_FALSE(FitPowerLaw({{5, 1}}));
    // Two points remain once the zero value is dropped, but both have size 5, and a single size
    // gives no slope.
    EXPECT_FALSE(FitPowerLaw({{5, 1}, {5, 2}, {6, 0}}));
}

// What the exponent prints as at the digits shown: rounded there, and a slope a hair below zero
// as 0, without a minus sign.
TEST(ShownExponent, PrintsAsRoundedWithoutNegativeZero)
{
    struct Case {
        double Exponent;
        int Decimals;
        const char* Printed;
    };
    // Plain rounding turns -0.001 into a negative zero, which would print as -0.00. The sign has
    // to go there, yet stay for -0.006, which rounds to a real -0.01.
    for (const Case& c : {Case{-0.001, 2, "0.00"}, Case{-0.0004, 3, "0.000"}, Case{-0.006, 2, "-0.01"},
                          Case{2.99123, 3, "2.991"}, Case{0.0, 2, "0.00"}}) {
        char printed[32];
        std::snprintf(printed, sizeof printed, "%.*f", c.Decimals, ShownExponent(c.Exponent, c.Decimals));
        EXPECT_STREQ(printed, c.Printed) << c.Exponent;
    }
}

// The first fitted size is a tenth of the last, rounded up, but at least 2: 20 gives 2, 21 gives
// 3, 999 gives 100, and 8 is lifted from 1 to 2. The fit thus covers the sizes from that tenth up
// to the last.
TEST(FitGrowth, FitsTheLastTenthOfTheSizesFromEightOn)
{
    EXPECT_EQ(FirstFittedSize(8), 2);
    EXPECT_EQ(FirstFittedSize(20), 2);
    EXPECT_EQ(FirstFittedSize(21), 3);
    EXPECT_EQ(FirstFittedSize(999), 100);

    // A first size far off the line does not count.
    std::vector<SizedValue> points = Sampled(1, 40, [](double n) { return n * n * n; });
    // Size 1 lies below the first fitted size, 4 for a last size of 40, so this value must not
    // move the exponent away from 3.
    points.front().Value = 1e6;
    const std::optional<GrowthFit> growth = FitGrowth(points);
    ASSERT_TRUE(growth);
    EXPECT_EQ(growth->FirstSize, 4);
    EXPECT_EQ(growth->LastSize, 40);
    EXPECT_NEAR(growth->Fit.Exponent, 3, 1e-9);

    // Sizes up to 7 are too few for a growth fit, and 8 is the smallest last size that gets one.
    EXPECT_FALSE(FitGrowth(Sampled(1, 7, [](double n) { return n; })));
    EXPECT_TRUE(FitGrowth(Sampled(1, 8, [](double n) { return n; })));
}

// The count of a Run is n(n+1)(n+2)/6: its fit tends to 1/6 n^3 as the Run grows.
TEST(FitGrowth, CountOfARunTendsToASixthOfTheCube)
{
    // Starts so large that the comparison with the previous count passes for the first one, 30.
    double lastExponentError = 1e9;
    double lastCoefficientError = 1e9;
    for (const std::int32_t count : {30, 300}) {
        std::vector<SizedValue> points;
        RunExperiment(
            count, 20,
            [&](const GrowthPoint& point) {
                points.push_back({point.Size, double(point.StepCount)});
            },
            1);
        const std::optional<GrowthFit> growth = FitGrowth(points);
        ASSERT_TRUE(growth);
        // The count is (n^3 + 3n^2 + 2n) / 6. The lower terms weigh more at small sizes, which
        // flattens the fitted line: the exponent comes out below 3 and the coefficient above 1/6,
        // so both differences are taken to be positive.
        const double exponentError = 3 - growth->Fit.Exponent;
        const double coefficientError = growth->Fit.Coefficient - 1.0 / 6;
        EXPECT_GT(exponentError, 0) << count;
        // Ten times the sizes must shrink the error at least fivefold, which shows that the fit
        // approaches the limit and is not merely near it.
        EXPECT_LT(exponentError, lastExponentError / 5) << count;
        EXPECT_GT(coefficientError, 0) << count;
        EXPECT_LT(coefficientError, lastCoefficientError / 5) << count;
        EXPECT_GT(growth->Fit.RSquared, 0.999) << count;
        lastExponentError = exponentError;
        lastCoefficientError = coefficientError;
    }
    EXPECT_LT(lastExponentError, 0.04);
    EXPECT_LT(lastCoefficientError, 0.04);
}

} // namespace
} // namespace obst
