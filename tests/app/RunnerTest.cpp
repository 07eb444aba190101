#include "RunProgram.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <csignal>

#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace obst {
namespace {

using support::Lines;
using support::ProgramOutcome;

ProgramOutcome RunRunner(const std::vector<std::string>& arguments)
{
    return support::RunProgram(OBST_RUNNER_PATH, arguments);
}

// The rest of the line after prefix, when that rest is a nonempty run of digits.
std::optional<std::string> DigitsAfter(const std::string& line, const std::string& prefix)
{
    if (!line.starts_with(prefix) || line.size() == prefix.size() ||
        line.find_first_not_of("0123456789", prefix.size()) != std::string::npos) {
        return std::nullopt;
    }
    return line.substr(prefix.size());
}

TEST(Runner, PrintsOneRowPerSizeAndTheFinalTree)
{
    const ProgramOutcome outcome = RunRunner({"--count", "3", "--seed", "0"});

    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(outcome.Err, "");
    const std::vector<std::string> lines = Lines(outcome.Out);
    ASSERT_EQ(lines.size(), 6u) << outcome.Out;
    EXPECT_EQ(lines[0], "# count=3 randomize=20 seed=0");
    EXPECT_EQ(lines[1], "size,steps,cube,nanoseconds");
    EXPECT_TRUE(DigitsAfter(lines[2], "1,1,1,")) << lines[2];
    EXPECT_TRUE(DigitsAfter(lines[3], "2,4,8,")) << lines[3];
    EXPECT_TRUE(DigitsAfter(lines[4], "3,10,27,")) << lines[4];
    // The tree the README shows: the weight generator and the engine give it on every machine.
    EXPECT_EQ(lines[5], "# tree size=3 weight=59 cost=89 root=1 name=a1");
}

TEST(Runner, RunWithoutSeedCanBeRepeatedFromThePrintedSeed)
{
    const ProgramOutcome first = RunRunner({"--count=12", "--randomize=1000"});
    ASSERT_EQ(first.Status, 0) << first.Err;
    const std::optional<std::string> seed = DigitsAfter(Lines(first.Out).front(), "# count=12 randomize=1000 seed=");
    ASSERT_TRUE(seed) << first.Out;

    const ProgramOutcome repeat = RunRunner({"--count", "12", "--randomize", "1000", "--seed", *seed});
    ASSERT_EQ(repeat.Status, 0) << repeat.Err;
    // The tree's line: the fit's time after it varies.
    EXPECT_EQ(Lines(repeat.Out).at(14), Lines(first.Out).at(14));
}

TEST(Runner, CountOfZeroOrLessPrintsOnlyTheHeaders)
{
    const ProgramOutcome outcome = RunRunner({"--count", "  -3", "--seed", "5"});
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(outcome.Out, "# count=-3 randomize=20 seed=5\nsize,steps,cube,nanoseconds\n");
}

TEST(Runner, RefusedInputsPrintTheErrorAndNothingElse)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--count", ""}, "'' is not a valid integer value."},
        {{"--count", "abc", "--randomize", "xyz"}, "'abc' is not a valid integer value."},
        {{"--count", "10", "--randomize", "2.5"}, "'2.5' is not a valid integer value."},
        {{"--count", "1000"}, "Count 1000 is larger than 999, the largest size the tables hold."},
        {{"--seed", "-1"}, "'-1' is not a valid seed: give a whole number from 0 to 4294967295."},
        {{"--seed", "4294967296"}, "'4294967296' is not a valid seed: give a whole number from 0 to 4294967295."},
        {{"--seed", ""}, "'' is not a valid seed: give a whole number from 0 to 4294967295."},
        // A terminal shows the control characters a text brings instead of acting on them.
        {{"--count", "\x1B[2J\t\x7F\xC2\x9B"}, "'\\x1b[2J\\x09\\x7f\\xc2\\x9b' is not a valid integer value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramOutcome outcome = RunRunner(c.arguments);
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(outcome.Out, "");
        EXPECT_EQ(outcome.Err, c.message + "\n");
    }
}

TEST(Runner, UsageErrorsAndHelp)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--count"},
          std::vector<std::string>{"--threads", "0"}, std::vector<std::string>{"--threads=33"}}) {
        const ProgramOutcome outcome = RunRunner(arguments);
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(outcome.Out, "");
        EXPECT_NE(outcome.Err.find("Usage: obst-growth-run"), std::string::npos) << outcome.Err;
    }
    const ProgramOutcome help = RunRunner({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Err, "");
    EXPECT_EQ(help.Out.rfind(
                  "Usage: obst-growth-run [--count TEXT] [--randomize TEXT] [--seed TEXT] [--threads N] [--no-fit]", 0),
              0u);

    const ProgramOutcome version = RunRunner({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, "obst-growth-run " OBST_VERSION "\n");
}

// Output that cannot be written is an error, not a success, however short the Run: its rows
// may wait in the buffer until the lines after it.
TEST(Runner, OutputThatCannotBeWrittenIsAnError)
{
    for (const char* arguments : {"--count 0", "--count 3", "--count 3 --no-fit", "--count 40", "--help", "--version"}) {
        SCOPED_TRACE(arguments);
        const ProgramOutcome full =
            support::RunProgram("/bin/bash", {"-c", "exec \"$0\" $1 > /dev/full", OBST_RUNNER_PATH, arguments});
        EXPECT_EQ(full.Status, 2);
        EXPECT_EQ(full.Err, "Could not write to standard output: No space left on device.\n");
    }
}

// One thread or many, the rows and the tree are the same; only the time column differs.
TEST(Runner, ThreadsChangeNothingButTheTime)
{
    const auto withoutTimes = [](const std::string& out) {
        std::string text;
        for (const std::string& line : Lines(out)) {
            const bool row = !line.empty() && line[0] >= '0' && line[0] <= '9';
            if (!line.starts_with("# fit time:")) {
                text += (row ? line.substr(0, line.rfind(',')) : line) + '\n';
            }
        }
        return text;
    };
    const ProgramOutcome one = RunRunner({"--count", "450", "--seed", "3", "--threads", "1"});
    const ProgramOutcome two = RunRunner({"--count", "450", "--seed", "3", "--threads", "2"});
    ASSERT_EQ(one.Status, 0) << one.Err;
    ASSERT_EQ(two.Status, 0) << two.Err;
    EXPECT_EQ(withoutTimes(two.Out), withoutTimes(one.Out));
}

TEST(Runner, FitLinesFollowTheTreeFromEightSizesOn)
{
    const ProgramOutcome outcome = RunRunner({"--count", "40", "--seed", "1"});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    const std::vector<std::string> lines = Lines(outcome.Out);
    ASSERT_EQ(lines.size(), 45u) << outcome.Out;
    EXPECT_TRUE(lines[42].starts_with("# tree size=40 ")) << lines[42];
    // n(n+1)(n+2)/6 over sizes 4 ... 40, fitted by hand.
    EXPECT_EQ(lines[43], "# fit steps: 0.36378 n^2.796 (sizes 4..40, R\u00B2 0.99956)");
    const std::regex time(R"(# fit time: \d\.\d\de[-+]\d\d s n\^-?\d+\.\d\d \(sizes 4\.\.40, R)"
                          "\u00B2"
                          R"( [01]\.\d{3}\))");
    EXPECT_TRUE(std::regex_match(lines[44], time)) << lines[44];

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--count", "7", "--seed", "1"},
          std::vector<std::string>{"--count", "40", "--seed", "1", "--no-fit"}}) {
        const ProgramOutcome unfitted = RunRunner(arguments);
        ASSERT_EQ(unfitted.Status, 0) << unfitted.Err;
        EXPECT_TRUE(Lines(unfitted.Out).back().starts_with("# tree ")) << unfitted.Out;
    }
}

// A long Run shows its rows as it goes: the first arrives while the Run still runs.
TEST(Runner, RowsArriveAsEachSizeIsDone)
{
    support::RunningProgram runner(OBST_RUNNER_PATH, {"--count", "999", "--seed", "1", "--threads", "1"});
    EXPECT_EQ(runner.ReadLine(), "# count=999 randomize=20 seed=1");
    EXPECT_EQ(runner.ReadLine(), "size,steps,cube,nanoseconds");
    const std::optional<std::string> first = runner.ReadLine();
    ASSERT_TRUE(first);
    EXPECT_TRUE(DigitsAfter(*first, "1,1,1,")) << *first;
    EXPECT_FALSE(runner.HasExited()) << "the whole Run was over before its first row arrived";
}

// Stopped by Ctrl-C, a hang-up or a kill, the runner writes the rows it holds, whole, and ends by
// the signal, as a shell expects. The rows of the first 20 ms come in one flush; the signal follows
// it, while later rows wait in the output's buffer, which writes out a block at a time. Each
// signal a few times, as a cut row depends on where that buffer stood.
TEST(Runner, StopSignalsEndTheRunAfterWholeRows)
{
    const std::regex row("([0-9]+),[0-9]+,[0-9]+,[0-9]+");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            SCOPED_TRACE("signal " + std::to_string(signal) + ", attempt " + std::to_string(attempt));
            support::RunningProgram runner(OBST_RUNNER_PATH, {"--count", "999", "--seed", "1"});
            std::optional<std::string> line;
            do {
                line = runner.ReadLine();
            } while (line && !line->starts_with("1,"));
            ASSERT_TRUE(line);
            ASSERT_EQ(kill(runner.Pid(), signal), 0);
            const ProgramOutcome outcome = runner.Finish();
            EXPECT_EQ(outcome.Signal, signal);
            ASSERT_TRUE(outcome.Out.empty() || outcome.Out.ends_with('\n')) << "a row was cut: " << outcome.Out;
            int size = 1;
            for (const std::string& rest : Lines(outcome.Out)) {
                std::smatch match;
                ASSERT_TRUE(std::regex_match(rest, match, row)) << rest;
                EXPECT_EQ(std::stoi(match[1]), ++size);
            }
            EXPECT_LT(size, 999) << "the Run went on to its end";
        }
    }
}

// With its rows stuck in a pipe nobody reads, the runner cannot end on a stop signal, nor on the
// second that timeout(1) sends at once; one that comes a second later ends it at once.
TEST(Runner, AStopSignalRepeatedLaterEndsARunStuckOnAPipe)
{
    using namespace std::chrono_literals;
    support::RunningProgram runner(OBST_RUNNER_PATH, {"--count", "999", "--seed", "1"}, 4096);
    // The pipe holds a small part of the Run's rows: once they stop coming, the runner waits on it.
    for (int unread = -1; unread != runner.Unread();) {
        unread = runner.Unread();
        std::this_thread::sleep_for(500ms);
    }
    ASSERT_FALSE(runner.HasExited());
    for (int signal = 0; signal < 2; ++signal) {
        ASSERT_EQ(kill(runner.Pid(), SIGTERM), 0);
    }
    std::this_thread::sleep_for(1100ms);
    ASSERT_FALSE(runner.HasExited()) << "the runner was not waiting on the pipe";
    ASSERT_EQ(kill(runner.Pid(), SIGTERM), 0);
    for (int wait = 0; wait < 100 && !runner.HasExited(); ++wait) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(runner.HasExited()) << "the runner did not end on the later signal";
    EXPECT_EQ(runner.Finish().Signal, SIGTERM);
}

// Bound to one processor, as by taskset or a container, the runner spreads its sizes over no
// more threads than that one: the threads are counted once a size of 400 keys, which the
// default spreads, is done.
TEST(Runner, DefaultThreadsFollowTheCpuAffinity)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) {
        ++first;
    }
    support::RunningProgram runner("/usr/bin/taskset",
                                   {"-c", std::to_string(first), OBST_RUNNER_PATH, "--count", "999", "--seed", "1"});
    std::optional<std::string> line;
    do {
        line = runner.ReadLine();
    } while (line && !line->starts_with("400,"));
    ASSERT_TRUE(line);
    ASSERT_FALSE(runner.HasExited());
    std::ifstream status("/proc/" + std::to_string(runner.Pid()) + "/status");
    std::string threads;
    for (std::string entry; std::getline(status, entry);) {
        if (entry.starts_with("Threads:")) {
            threads = entry;
        }
    }
    EXPECT_EQ(threads, "Threads:\t1");
}

} // namespace
} // namespace obst
