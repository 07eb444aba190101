/*
 * Checks the processor count against its sources: the text of a cpu.max file, the quota files
 * along a cgroup path, and the CPU affinity mask. The first two tests work on given text and a
 * temporary directory, so the machine's own quota does not matter to them. The last one narrows
 * the real affinity and puts it back before it ends.
 */
#include "UsableProcessors.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace obst {
namespace {

TEST(UsableProcessors, CpuMaxGivesTheQuotaRoundedUp)
{
    struct Case {
        std::string text;
        std::optional<int> processors;
    };
    // A quota of 150000 in a period of 100000 is 1.5 processors and counts as 2. A result beyond
    // int stops at 2147483647.
    const std::vector<Case> cases = {
        {"max 100000\n", std::nullopt},
        {"200000 100000\n", 2},
        {"150000 100000\n", 2},
        {"50000 100000", 1},
        {"1000 100000\n", 1},
        {"400000 100000\n", 4},
        {"9223372036854775807 1\n", 2147483647},
        {"", std::nullopt},
        {"100000\n", std::nullopt},
        {"0 100000\n", std::nullopt},
        {"-1 100000\n", std::nullopt},
        {"max max\n", std::nullopt},
        {"200000 100000 7\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProcessorsOfCpuMax(c.text), c.processors);
    }
}

// The fewest processors that the quota of the process's group or of one above allows.
TEST(UsableProcessors, CgroupQuotaOfTheGroupAndThoseAbove)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(::testing::TempDir()) / ("obst-cgroup-" + std::to_string(getpid()));
    fs::create_directories(root / "a" / "b");
    // The unnamed stream closes at the end of its statement, so the file is complete before it is
    // read.
    std::ofstream(root / "a" / "cpu.max") << "300000 100000\n";
    std::ofstream(root / "a" / "b" / "cpu.max") << "max 100000\n";
    struct Case {
        std::string membership;
        std::optional<int> processors;
    };
    // For /a/b, b sets no limit and a allows 3, so the answer is 3. A line such as 1:cpu:/a gives
    // no group to look up.
    const std::vector<Case> cases = {
        {"0::/a/b\n", 3},
        {"4:memory:/x\n1:cpu:/\n0::/a/b/\n", 3},
        {"0::/a\n", 3},
        {"0::/\n", std::nullopt},
        {"1:cpu:/a\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.membership);
        EXPECT_EQ(ProcessorsOfCgroupQuota(root.string(), c.membership), c.processors);
    }
    std::ofstream(root / "cpu.max") << "150000 100000\n";
    EXPECT_EQ(ProcessorsOfCgroupQuota(root.string(), "0::/a/b\n"), 2);
    fs::remove_all(root);
}

// A process bound to one processor uses one, whatever the machine has.
TEST(UsableProcessors, FollowTheCpuAffinity)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_LE(UsableProcessors(), CPU_COUNT(&all));
    cpu_set_t one;
    CPU_ZERO(&one);
    // Picks the lowest processor the mask already allows, since binding to one outside it could
    // fail.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // EXPECT rather than ASSERT, so that a failure still reaches the call that restores the mask.
    EXPECT_EQ(UsableProcessors(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

} // namespace
} // namespace obst
