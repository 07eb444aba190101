#include "CommandLine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace obst {
namespace {

// The options and values of a command line as the programs read them.
std::vector<std::string> Read(std::vector<std::string> words)
{
    std::vector<char*> argv{const_cast<char*>("program")};
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    TArguments arguments(static_cast<int>(argv.size()), argv.data());
    std::vector<std::string> read;
    while (arguments.Next()) {
        const std::string name(arguments.Name());
        read.push_back(name.starts_with("--") || name == "-o" ? name + "=" + std::string(arguments.Value()) : name);
    }
    return read;
}

TEST(CommandLine, OptionsTakeTheirValueAfterAnEqualsSignOrAsTheNextArgument)
{
    EXPECT_EQ(Read({"--count=5", "--seed", "7", "-o", "a=b.svg", "--size=", "run.csv"}),
              (std::vector<std::string>{"--count=5", "--seed=7", "-o=a=b.svg", "--size=", "run.csv"}));
    EXPECT_THROW(Read({"--count"}), EUsageError);
}

TEST(CommandLine, NumbersAreWholeTextsWithinTheirBounds)
{
    EXPECT_EQ(NumberOf(std::string_view("32"), 1, 32), 32);
    EXPECT_EQ(NumberOf(std::string_view("2.5"), 1.0, 8.0), 2.5);
    for (const char* text : {"", "0", "33", "1x", " 2", "+2"}) {
        EXPECT_FALSE(NumberOf(std::string_view(text), 1, 32)) << text;
    }
    for (const char* text : {"nan", "inf", "8.01", "1e400"}) {
        EXPECT_FALSE(NumberOf(std::string_view(text), 1.0, 8.0)) << text;
    }
}

// A stop signal that comes while the stop signals are noted ends the program once they no longer
// are, by that signal; one the program was started to ignore stays ignored.
TEST(CommandLineDeathTest, StopSignalsEndTheProgramOnceNoLongerNoted)
{
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
        EXPECT_EXIT(
            {
                std::signal(signal, SIG_DFL);
                {
                    TStopSignals stopSignals;
                    std::raise(signal);
                    std::fputs("noted\n", stderr);
                }
                std::exit(0);
            },
            testing::KilledBySignal(signal), "noted")
            << signal;
        EXPECT_EXIT(
            {
                std::signal(signal, SIG_IGN);
                {
                    TStopSignals stopSignals;
                    std::raise(signal);
                }
                std::exit(0);
            },
            testing::ExitedWithCode(0), "")
            << signal;
    }
}

} // namespace
} // namespace obst
