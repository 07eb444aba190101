// obst-growth-run: the growth experiment without a window, for scripted and repeatable runs.

#include "CommandLine.h"
#include "CostPassControl.h"
#include "ErrorText.h"
#include "Errors.h"
#include "Experiment.h"
#include "PowerFit.h"
#include "TextToInteger.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string Usage =
    "Usage: obst-growth-run [--count TEXT] [--randomize TEXT] [--seed TEXT] [--threads N] [--no-fit] [--help] "
    "[--version]\n"
    "\n"
    "Builds the optimal search tree tables for every size 1 ... N with random weights and prints,\n"
    "per size as soon as it is done, the candidate roots evaluated, the size cubed and the time\n"
    "the size took, as CSV.\n"
    "\n"
    "  --count TEXT      N, the number of sizes, read like the window's \"Count n:\" (default 100)\n"
    "  --randomize TEXT  R, weights are drawn from 1 ... R, read like \"Randomize:\" (default 20)\n"
    "  --seed TEXT       the weight generator's start state, 0 ... 4294967295, to repeat a Run\n"
    "                    exactly (default: taken from the clock and printed)\n"
    "  --threads N       spread each large size over N threads, 1 ... " +
    std::to_string(obst::LargestCostPassThreads()) +
    "; 1 keeps the Run on\n"
    "                    one thread (default: one per processor the process may use, as its CPU\n"
    "                    affinity and a cgroup CPU quota allow, and one while other processes\n"
    "                    keep a processor busy)\n"
    "  --no-fit          leave out the lines that fit the count and the time to a power of n; for\n"
    "                    N >= 8 they follow the tree line and fit the sizes from N/10 (rounded up,\n"
    "                    at least 2) to N, where the leading term outweighs fixed costs\n"
    "  --help            show this text\n"
    "  --version         show the program's name and version\n";

struct RunnerOptions {
    std::string CountText = "100";
    std::string RandomizeText = "20";
    std::optional<std::string> SeedText;
    std::optional<std::string> ThreadsText;
    bool NoFit = false;
    bool Help = false;
    bool Version = false;
};

RunnerOptions ParseOptions(obst::TArguments arguments)
{
    RunnerOptions options;
    while (arguments.Next()) {
        const std::string_view argument = arguments.Argument();
        if (argument == "--help" || argument == "--version") {
            (argument == "--help" ? options.Help : options.Version) = true;
            continue;
        }
        if (argument == "--no-fit") {
            options.NoFit = true;
            continue;
        }
        const std::string_view name = arguments.Name();
        std::string* target = name == "--count"       ? &options.CountText
                              : name == "--randomize" ? &options.RandomizeText
                              : name == "--seed"      ? &options.SeedText.emplace()
                              : name == "--threads"   ? &options.ThreadsText.emplace()
                                                      : nullptr;
        if (target == nullptr) {
            throw obst::EUsageError("Unknown option " + std::string(argument));
        }
        *target = arguments.Value();
    }
    return options;
}

std::uint32_t SeedFromText(const std::string& text)
{
    if (const auto seed = obst::NumberOf<std::uint32_t>(text, 0, UINT32_MAX)) {
        return *seed;
    }
    throw obst::EError("'" + text + "' is not a valid seed: give a whole number from 0 to 4294967295");
}

int ThreadsFromText(const std::string& text)
{
    if (const auto threads = obst::NumberOf<int>(text, 1, obst::LargestCostPassThreads())) {
        return *threads;
    }
    throw obst::EUsageError("'" + text + "' is not a valid number of threads: give a whole number from 1 to " +
                            std::to_string(obst::LargestCostPassThreads()));
}

// "# fit NAME: C UNITn^E (sizes F..L, R² R)", with as many digits as the values deserve: the
// count is exact, the time varies from Run to Run.
std::string FitLine(const char* name, const obst::GrowthFit& growth, bool exact)
{
    char line[160];
    const obst::PowerFit& fit = growth.Fit;
    if (exact) {
        std::snprintf(line, sizeof line, "# fit %s: %.5g n^%.3f (sizes %d..%d, R\u00B2 %.5f)\n", name, fit.Coefficient,
                      obst::ShownExponent(fit.Exponent, 3), growth.FirstSize, growth.LastSize, fit.RSquared);
    } else {
        std::snprintf(line, sizeof line, "# fit %s: %.2e s n^%.2f (sizes %d..%d, R\u00B2 %.3f)\n", name, fit.Coefficient,
                      obst::ShownExponent(fit.Exponent, 2), growth.FirstSize, growth.LastSize, fit.RSquared);
    }
    return line;
}

int Run(const RunnerOptions& options)
{
    // Converted in the window's order: the count first, then the bound.
    const std::int32_t count = obst::TextToInteger(options.CountText);
    const std::int32_t weightBound = obst::TextToInteger(options.RandomizeText);
    obst::CostPassSettings settings;
    if (options.ThreadsText) {
        settings.Threads = ThreadsFromText(*options.ThreadsText);
    }
    std::optional<std::uint32_t> givenSeed;
    if (options.SeedText) {
        givenSeed = SeedFromText(*options.SeedText);
    }
    const std::uint32_t seed = obst::RunSeed(givenSeed);
    // Rows wait in the output's buffer between flushes, and a signal's default action would drop
    // them and could cut a row in two: a stop signal instead ends the Run after the size in
    // progress, its rows written whole.
    obst::TStopSignals stopSignals;

    // The headers go out with the first row, or after a Run without rows, so that an error the
    // Run detects before its first size leaves standard output empty. Rows are written as their
    // sizes are done and flushed once RowFlushInterval has passed since the Run began or the last
    // flush: a flush a row took small sizes longer than their work, while a pipe still receives a
    // long Run's rows as they come. What follows the Run flushes the rest.
    constexpr auto RowFlushInterval = std::chrono::milliseconds(20);
    bool headersWritten = false;
    const auto writeHeaders = [&](bool flush) {
        if (!headersWritten) {
            obst::WriteOutput("# count=" + std::to_string(count) + " randomize=" + std::to_string(weightBound) +
                              " seed=" + std::to_string(seed) + "\nsize,steps,cube,nanoseconds\n",
                              flush);
            headersWritten = true;
        }
    };
    std::vector<obst::SizedValue> steps;
    std::vector<obst::SizedValue> seconds;
    using Clock = std::chrono::steady_clock;
    Clock::time_point sizeStart = Clock::now();
    Clock::time_point lastFlush = sizeStart;
    const std::optional<obst::TreeSummary> tree = obst::RunExperiment(
        count, weightBound,
        [&](const obst::GrowthPoint& point) {
            const Clock::time_point sizeEnd = Clock::now();
            const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(sizeEnd - sizeStart);
            const bool flush = sizeEnd - lastFlush >= RowFlushInterval;
            writeHeaders(false);
            obst::WriteOutput(std::to_string(point.Size) + ',' + std::to_string(point.StepCount) + ',' +
                                  std::to_string(point.Cube) + ',' + std::to_string(nanoseconds.count()) + '\n',
                              flush);
            if (flush) {
                lastFlush = sizeEnd;
            }
            steps.push_back({point.Size, static_cast<double>(point.StepCount)});
            seconds.push_back({point.Size, std::chrono::duration<double>(nanoseconds).count()});
            stopSignals.EndIfStopped();
            sizeStart = Clock::now();
        },
        seed, settings);
    writeHeaders(true);
    if (tree) {
        obst::WriteOutput("# tree size=" + std::to_string(tree->Size) + " weight=" + std::to_string(tree->Weight) +
                          " cost=" + std::to_string(tree->Cost) + " root=" + std::to_string(tree->Root) +
                          " name=" + tree->RootName + '\n');
    }
    if (!options.NoFit) {
        if (const std::optional<obst::GrowthFit> fit = obst::FitGrowth(steps)) {
            obst::WriteOutput(FitLine("steps", *fit, true));
        }
        if (const std::optional<obst::GrowthFit> fit = obst::FitGrowth(seconds)) {
            obst::WriteOutput(FitLine("time", *fit, false));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    return obst::RunCommandLine(Usage, [&] {
        const RunnerOptions options = ParseOptions(obst::TArguments(argc, argv));
        if (options.Help) {
            obst::WriteOutput(Usage);
            return 0;
        }
        if (options.Version) {
            obst::WriteOutput("obst-growth-run " OBST_VERSION "\n");
            return 0;
        }
        return Run(options);
    });
}
