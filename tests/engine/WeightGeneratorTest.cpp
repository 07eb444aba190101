/*
 * Pins the weight generator to exact states and draws, for ordinary bounds and for zero and
 * negative ones, and checks where its seed comes from. The drawing tests set the global
 * WeightGenerator first, so they do not depend on the order in which tests run.
 */
#include "WeightGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace obst {
namespace {

// From 0 the state becomes 1, then 134775814. Times 20, both stay below 2^32, so the first two
// draws are 0.
TEST(WeightGenerator, FirstStepsAndDrawsFromStateZero)
{
    WeightGenerator = 0;
    EXPECT_EQ(DrawBelow(20), 0);
    EXPECT_EQ(WeightGenerator, 1u);
    EXPECT_EQ(DrawBelow(20), 0);
    EXPECT_EQ(WeightGenerator, 134775813u + 1u);
    EXPECT_EQ(DrawBelow(20), 17);
    EXPECT_EQ(DrawBelow(20), 4);
    EXPECT_EQ(WeightGenerator, 870078620u);
}

TEST(WeightGenerator, DrawScalesTheNextStateByTheBound)
{
    struct Case {
        std::int32_t bound;
        std::uint32_t state;     // before the draw
        std::uint32_t nextState; // after it
        std::int32_t draw;
    };
    // The draw is the high 32 bits of the bound, read unsigned, times the next state. For bound 20
    // and next state 2^32 - 1 the product is 20 * 2^32 - 20, which gives 19.
    const std::vector<Case> cases = {
        {0, 0x12345678u, 3411775577u, 0},           // 0 always; the state still advances
        {1, 0x4D60AE66u, 0xFFFFFFFFu, 0},           // 0 always
        {20, 0x4D60AE66u, 0xFFFFFFFFu, 19},         // the top of 0 ... R - 1
        {-1, 0x12345678u, 3411775577u, -883191720}, // the next state minus one, read signed
        {-1, 0x26B05733u, 0u, 0},                   // next state 0
        {-5, 0x9ABCDEF0u, 3760462513u, -534504788}, // the bound acts as 2^32 - 5
        {2147483647, 0x12345678u, 3411775577u, 1705887787},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bound " << c.bound << ", state " << c.state);
        WeightGenerator = c.state;
        EXPECT_EQ(DrawBelow(c.bound), c.draw);
        EXPECT_EQ(WeightGenerator, c.nextState);
    }
}

TEST(WeightGenerator, PositiveBoundsStayBelowTheBound)
{
    WeightGenerator = 99;
    for (int draw = 0; draw < 10'000; ++draw) {
        const std::int32_t value = DrawBelow(20);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 20);
    }
}

TEST(WeightGenerator, SeedTakesTheLowBitsOfTheMonotonicClockOrFallsBackToTheBootClock)
{
    // The reading needs 33 bits, so the expected seed shows that the leading 1 is dropped.
    const auto monotonicClock = [](std::int64_t& nanoseconds) {
        nanoseconds = 0x1'2345'6789;
        return true;
    };
    const auto failingMonotonicClock = [](std::int64_t&) { return false; };
    const auto bootClock = []() -> std::uint32_t { return 4242; };

    EXPECT_EQ(SeedFromClock(monotonicClock, bootClock), 0x2345'6789u);
    EXPECT_EQ(SeedFromClock(failingMonotonicClock, bootClock), 4242u);
}

} // namespace
} // namespace obst
