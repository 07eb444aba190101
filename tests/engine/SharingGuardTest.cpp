#include "SharingGuard.h"

#include <gtest/gtest.h>

namespace obst {
namespace {

// Times per candidate, relative to one thread's.
constexpr double OneThread = 1.0;
constexpr double Faster = 0.6;
constexpr double NoFaster = 1.2;
constexpr double Slower = 2.0;

// How many sizes the guard keeps on one thread before it lets one share, each recorded as run.
int SizesOnOneThread(SharingGuard& guard, double secondsPerCandidate = OneThread)
{
    int sizes = 0;
    for (; !guard.Allows() && sizes <= 4 * SharingGuard::MostSizesBetweenTries; ++sizes) {
        guard.Record(1, secondsPerCandidate);
    }
    return sizes;
}

TEST(SharingGuard, SharesWhileFasterWithASizeOnOneThreadNowAndThen)
{
    SharingGuard guard;
    EXPECT_EQ(SizesOnOneThread(guard), 1) << "the first size times one thread";
    for (int probe = 0; probe < 3; ++probe) {
        for (int size = 0; size < SharingGuard::SizesBetweenProbes; ++size) {
            ASSERT_TRUE(guard.Allows()) << "probe " << probe << ", size " << size;
            // Within the margin, and a lone slow size, leave sharing on.
            guard.Record(2, size % 3 == 0 ? NoFaster : size % 3 == 1 ? Slower : Faster);
        }
        EXPECT_EQ(SizesOnOneThread(guard), 1) << "probe " << probe;
    }
}

TEST(SharingGuard, BacksOffLongerWhileSharingStaysSlowerAndAgainShortOnceItPays)
{
    SharingGuard guard;
    SizesOnOneThread(guard);
    for (const int expected : {32, 64, 128, 128}) {
        guard.Record(2, Slower);
        guard.Record(2, Slower);
        EXPECT_EQ(SizesOnOneThread(guard), expected);
    }
    guard.Record(2, Faster);
    guard.Record(2, Slower);
    guard.Record(2, Slower);
    EXPECT_EQ(SizesOnOneThread(guard, 2 * OneThread), SharingGuard::FewestSizesBetweenTries);
    // Compared with the last size on one thread, twice as slow: the same times are now faster.
    guard.Record(2, Slower);
    guard.Record(2, Slower);
    EXPECT_TRUE(guard.Allows());
}

} // namespace
} // namespace obst
