#include "Experiment.h"
#include "Stores.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace obst {
namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the runner with the arguments, capturing both output streams.
Outcome RunRunner(const std::vector<std::string>& arguments)
{
    const std::string outPath = ::testing::TempDir() + "runner.out";
    const std::string errPath = ::testing::TempDir() + "runner.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> words = {OBST_RUNNER_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    Outcome outcome;
    pid_t child = 0;
    const int spawnError = posix_spawn(&child, OBST_RUNNER_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        ADD_FAILURE() << "cannot start " << OBST_RUNNER_PATH;
        return outcome;
    }
    int waitStatus = 0;
    waitpid(child, &waitStatus, 0);
    outcome.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    outcome.out = ReadFile(outPath);
    outcome.err = ReadFile(errPath);
    return outcome;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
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

std::string TreeLineOfRun(std::int32_t count, std::int32_t weightBound, std::uint32_t seed)
{
    RunExperiment(count, weightBound, [](const GrowthPoint&) {}, seed);
    std::ostringstream line;
    line << "# tree size=" << count << " weight=" << WeightTable[0][count] << " cost=" << CostTable[0][count]
         << " root=" << RootTable[0][count] << " name=" << NameText(RootNameTable[0][count]);
    return line.str();
}

TEST(Runner, PrintsOneRowPerSizeAndTheFinalTree)
{
    const Outcome outcome = RunRunner({"--count", "3", "--seed", "0"});

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    const std::vector<std::string> lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 6u) << outcome.out;
    EXPECT_EQ(lines[0], "# count=3 randomize=20 seed=0");
    EXPECT_EQ(lines[1], "size,steps,cube,nanoseconds");
    EXPECT_TRUE(DigitsAfter(lines[2], "1,1,1,")) << lines[2];
    EXPECT_TRUE(DigitsAfter(lines[3], "2,4,8,")) << lines[3];
    EXPECT_TRUE(DigitsAfter(lines[4], "3,10,27,")) << lines[4];
    EXPECT_EQ(lines[5], TreeLineOfRun(3, 20, 0));
}

TEST(Runner, RunWithoutSeedCanBeRepeatedFromThePrintedSeed)
{
    const Outcome first = RunRunner({"--count=12", "--randomize=1000"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::optional<std::string> seed = DigitsAfter(Lines(first.out).front(), "# count=12 randomize=1000 seed=");
    ASSERT_TRUE(seed) << first.out;

    const Outcome repeat = RunRunner({"--count", "12", "--randomize", "1000", "--seed", *seed});
    ASSERT_EQ(repeat.status, 0) << repeat.err;
    EXPECT_EQ(Lines(repeat.out).back(), Lines(first.out).back());
}

TEST(Runner, CountOfZeroOrLessPrintsOnlyTheHeaders)
{
    const Outcome outcome = RunRunner({"--count", "  -3", "--seed", "5"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "# count=-3 randomize=20 seed=5\nsize,steps,cube,nanoseconds\n");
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = RunRunner(c.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.message + "\n");
    }
}

TEST(Runner, UsageErrorsAndHelp)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--count"}}) {
        const Outcome outcome = RunRunner(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("Usage: obst-growth-run"), std::string::npos) << outcome.err;
    }
    const Outcome help = RunRunner({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: obst-growth-run [--count TEXT] [--randomize TEXT] [--seed TEXT] [--help]", 0), 0u);
}

} // namespace
} // namespace obst
