/*
 * Pins down how the chart's axes pick and write their tick values, through direct calls that need
 * no window. Ticks are compared as exact doubles, so a tick that is off by a rounding error fails.
 */
#include "AxisScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace obst {
namespace {

TEST(AxisScale, FormatsLikeThousandsWithUpToThreeDecimals)
{
    struct Case {
        double value;
        const char* text;
    };
    // Rounding comes before trailing zeros and the sign are dropped: 2.0004 becomes "2", and
    // -0.0001 becomes "0", not "-0".
    for (const Case& c :
         {Case{0, "0"}, Case{7, "7"}, Case{1000, "1,000"}, Case{999999, "999,999"}, Case{1'000'000, "1,000,000"},
          Case{997'002'999, "997,002,999"}, Case{0.5, "0.5"}, Case{1234.5678, "1,234.568"}, Case{2.0004, "2"},
          Case{-1500.25, "-1,500.25"}, Case{-0.0001, "0"}}) {
        EXPECT_EQ(FormatAxisValue(c.value).toStdString(), c.text) << c.value;
    }
}

TEST(AxisScale, TicksFallOnRoundSteps)
{
    // Ticks are multiples of the step, not offsets from the minimum, and stay within the given
    // count: steps of 10 would give ten ticks here, steps of 20 give five.
    EXPECT_EQ(AxisTicks(1, 100, 6), (QVector<double>{20, 40, 60, 80, 100}));
    EXPECT_EQ(AxisTicks(1, 1'000'000, 11), (QVector<double>{100'000, 200'000, 300'000, 400'000, 500'000, 600'000,
                                                            700'000, 800'000, 900'000, 1'000'000}));
    EXPECT_EQ(AxisTicks(0, 2, 5), (QVector<double>{0, 0.5, 1, 1.5, 2}));
    EXPECT_EQ(AxisTicks(0, 1, 3), (QVector<double>{0, 0.5, 1}));
    EXPECT_TRUE(AxisTicks(3, 3, 5).isEmpty());
}

TEST(AxisScale, DecadesAreLabelledAsTheirValues)
{
    EXPECT_EQ(DecadeTicks(0, 3, 8), (QVector<double>{0, 1, 2, 3}));
    EXPECT_EQ(DecadeTicks(-0.5, 2.5, 8), (QVector<double>{0, 1, 2}));
    // Thirteen whole exponents lie in this range but four ticks are allowed, so just the multiples
    // of 4 remain.
    EXPECT_EQ(DecadeTicks(-4, 8, 4), (QVector<double>{-4, 0, 4, 8}));
    EXPECT_EQ(DecadeTicks(0.2, 0.8, 5), QVector<double>{});
    struct Case {
        double exponent;
        const char* text;
    };
    for (const Case& c : {Case{0, "1"}, Case{3, "1,000"}, Case{9, "1,000,000,000"}, Case{-1, "0.1"}, Case{-3, "0.001"},
                          Case{-4, "1e-4"}, Case{-12, "1e-12"}}) {
        EXPECT_EQ(FormatDecade(c.exponent).toStdString(), c.text) << c.exponent;
    }
}

TEST(AxisScale, SingleValueGetsASpanAroundIt)
{
    // Equal ends move out by one each, 1 to 1 becoming 0 to 2.
    EXPECT_EQ(SpanAround(1, 1).Minimum, 0);
    EXPECT_EQ(SpanAround(1, 1).Maximum, 2);
    EXPECT_EQ(SpanAround(1, 27).Minimum, 1);
    EXPECT_EQ(SpanAround(1, 27).Maximum, 27);
}

} // namespace
} // namespace obst
