// obst-growth-run: the growth experiment without a window, for scripted and repeatable runs.

#include "CostPassControl.h"
#include "ErrorText.h"
#include "Experiment.h"
#include "OptimalTree.h"
#include "Stores.h"
#include "TextToInteger.h"
#include "WeightGenerator.h"

#include <chrono>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int UsageStatus = 2;

constexpr std::string_view Usage =
    "Usage: obst-growth-run [--count TEXT] [--randomize TEXT] [--seed TEXT] [--threads N] [--help]\n"
    "\n"
    "Builds the optimal search tree tables for every size 1 ... N with random weights and prints,\n"
    "per size, the candidate roots evaluated, the size cubed and the time the size took, as CSV.\n"
    "\n"
    "  --count TEXT      N, the number of sizes, read like the window's \"Count n:\" (default 100)\n"
    "  --randomize TEXT  R, weights are drawn from 1 ... R, read like \"Randomize:\" (default 20)\n"
    "  --seed TEXT       the weight generator's start state, 0 ... 4294967295, to repeat a Run\n"
    "                    exactly (default: taken from the clock and printed)\n"
    "  --threads N       spread each large size over N threads, 1 ... 32; 1 keeps the Run on one\n"
    "                    thread (default: one per processor the machine has)\n"
    "  --help            show this text\n";

// A command line that does not follow the usage.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RunnerOptions {
    std::string CountText = "100";
    std::string RandomizeText = "20";
    std::optional<std::string> SeedText;
    std::optional<std::string> ThreadsText;
    bool Help = false;
};

RunnerOptions ParseOptions(const std::vector<std::string_view>& arguments)
{
    RunnerOptions options;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        if (argument == "--help") {
            options.Help = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        std::string* target = name == "--count"       ? &options.CountText
                              : name == "--randomize" ? &options.RandomizeText
                              : name == "--seed"      ? &options.SeedText.emplace()
                              : name == "--threads"   ? &options.ThreadsText.emplace()
                                                      : nullptr;
        if (target == nullptr) {
            throw EUsageError("Unknown option " + std::string(argument));
        }
        if (equals != std::string_view::npos) {
            *target = argument.substr(equals + 1);
        } else if (index + 1 < arguments.size()) {
            *target = arguments[++index];
        } else {
            throw EUsageError("Option " + std::string(name) + " needs a value");
        }
    }
    return options;
}

std::uint32_t SeedFromText(const std::string& text)
{
    std::uint32_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seed);
    if (text.empty() || error != std::errc() || stop != end) {
        throw std::invalid_argument("'" + text + "' is not a valid seed: give a whole number from 0 to 4294967295");
    }
    return seed;
}

int ThreadsFromText(const std::string& text)
{
    int threads = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, threads);
    if (text.empty() || error != std::errc() || stop != end || threads < 1 ||
        threads > obst::LargestCostPassThreads()) {
        throw EUsageError("'" + text + "' is not a valid number of threads: give a whole number from 1 to " +
                          std::to_string(obst::LargestCostPassThreads()));
    }
    return threads;
}

int Run(const RunnerOptions& options)
{
    // Converted in the window's order: the count first, then the bound.
    const std::int32_t count = obst::TextToInteger(options.CountText);
    const std::int32_t weightBound = obst::TextToInteger(options.RandomizeText);
    if (options.ThreadsText) {
        obst::UseCostPassThreads(ThreadsFromText(*options.ThreadsText));
    }
    std::uint32_t seed = 0;
    if (options.SeedText) {
        seed = SeedFromText(*options.SeedText);
    } else {
        obst::SeedWeightGenerator();
        seed = obst::WeightGenerator;
    }

    // Rows are collected and printed only once the Run has succeeded, so an error leaves stdout empty.
    std::ostringstream rows;
    using Clock = std::chrono::steady_clock;
    Clock::time_point sizeStart = Clock::now();
    obst::RunExperiment(
        count, weightBound,
        [&](const obst::GrowthPoint& point) {
            const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - sizeStart);
            rows << point.Size << ',' << point.StepCount << ',' << point.Cube << ',' << nanoseconds.count() << '\n';
            sizeStart = Clock::now();
        },
        seed);

    std::cout << "# count=" << count << " randomize=" << weightBound << " seed=" << seed << '\n'
              << "size,steps,cube,nanoseconds\n"
              << rows.str();
    if (count >= 1) {
        std::cout << "# tree size=" << count << " weight=" << obst::WeightTable[0][count]
                  << " cost=" << obst::CostTable[0][count] << " root=" << obst::RootTable[0][count]
                  << " name=" << obst::NameText(obst::RootNameTable[0][count]) << '\n';
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "Could not write the results to standard output.\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        const RunnerOptions options = ParseOptions(std::vector<std::string_view>(argv + 1, argv + argc));
        if (options.Help) {
            std::cout << Usage;
            return 0;
        }
        return Run(options);
    } catch (const EUsageError& error) {
        std::cerr << obst::ErrorDisplayText(error.what()) << "\n\n" << Usage;
        return UsageStatus;
    } catch (const std::exception& error) {
        std::cerr << obst::ErrorDisplayText(error.what()) << '\n';
        return UsageStatus;
    }
}
