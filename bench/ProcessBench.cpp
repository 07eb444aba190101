// Whole processes, as a user waits for them: obst-growth-run against the plain reference engine
// run as a process of its own, on the same seed, alternately, with the ratio of their medians.
// Every pair of runs must agree on the tree of the last size.
//   obst-growth-process-bench [--largest] [--rounds N]
// --largest adds the Runs of 999 sizes (minutes, most of them the reference's).

#include "Machine.h"
#include "RunProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using obst::support::ProgramOutcome;
using obst::support::RunProgram;

// Starts the reference program and then the product as separate processes, round by round, and
// prints one table row per case and thread option. RunChecked ends the benchmark when a process
// fails or prints no tree line, so main compares only real results. Record collects the times and
// peak memory in one Sample for the reference and one per thread option, and the medians and bests
// are taken after the last round. The position in ThreadOptions links an option to its Sample.
struct Case {
    int Count;
    long WeightBound;
    std::vector<std::string> ThreadOptions; // product runs with each; empty: the default
    bool Largest;
};

// Seconds gets one entry per round, while PeakKilobytes keeps only the highest peak of them.
struct Sample {
    std::vector<double> Seconds;
    long PeakKilobytes = 0;
};

// Takes a copy, as it sorts. Values must not be empty. Three values 5, 1, 3 give the middle one,
// 3; four values 1, 2, 3, 4 have middle = 2 and give (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The tree line, which follows the sizes' lines.
std::string TreeLine(const ProgramOutcome& outcome)
{
    const std::size_t start = outcome.Out.rfind("# tree ");
    // An empty result means there is no tree line, which RunChecked treats as a failure. If the
    // line lacks its newline, the length comes out huge and substr stops at the end of the text.
    return start == std::string::npos ? std::string() : outcome.Out.substr(start, outcome.Out.find('\n', start) - start);
}

// The tree line is required even at status 0: two missing lines would compare as equal and pass
// for agreement. A failure exits at once, so it adds no time to a Sample.
ProgramOutcome RunChecked(const std::string& program, const std::vector<std::string>& arguments)
{
    ProgramOutcome outcome = RunProgram(program, arguments);
    if (outcome.Status != 0 || TreeLine(outcome).empty()) {
        std::fprintf(stderr, "%s failed (status %d, signal %d): %s\n", program.c_str(), outcome.Status, outcome.Signal,
                     outcome.Err.c_str());
        std::exit(1);
    }
    return outcome;
}

void Record(Sample& sample, const ProgramOutcome& outcome)
{
    sample.Seconds.push_back(outcome.Seconds);
    sample.PeakKilobytes = std::max(sample.PeakKilobytes, outcome.PeakKilobytes);
}

} // namespace

// Returns 2 for a wrong command line and 1 when the trees differ.
int main(int argc, char* argv[])
{
    bool largest = false;
    int rounds = 0;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--largest") == 0) {
            // --rounds as the last argument has no value and falls through to the usage text.
            largest = true;
        } else if (std::strcmp(argv[index], "--rounds") == 0 && index + 1 < argc) {
            // atoi gives 0 for text that is no number; 0 or less leaves the number of rounds to
            // each case.
            rounds = std::atoi(argv[++index]);
        } else {
            std::fprintf(stderr, "Usage: obst-growth-process-bench [--largest] [--rounds N]\n");
            return 2;
        }
    }

    // An empty thread option runs the product with its default, "1" on a single thread. The cases
    // of 999 sizes are marked as largest and run only with --largest.
    const std::vector<Case> cases = {
        {100, 20, {""}, false},
        {300, 20, {""}, false},
        {999, 20, {"", "1"}, true},
        {999, 2147483647, {"", "1"}, true},
    };
    constexpr unsigned Seed = 1;

    std::printf("%s\n", obst::support::MachineDescription().c_str());
    std::printf("%5s %11s %8s | %10s %10s | %10s %10s | %7s %7s | %9s\n", "N", "R", "threads", "reference", "best",
                "product", "best", "ratio", "best", "peak KiB");
    for (const Case& c : cases) {
        if (c.Largest && !largest) {
            continue;
        }
        // A positive --rounds applies to each case; otherwise the largest cases get 3 rounds and
        // the others 15.
        const int caseRounds = rounds > 0 ? rounds : c.Largest ? 3 : 15;
        const std::string count = std::to_string(c.Count);
        const std::string bound = std::to_string(c.WeightBound);
        const std::string seed = std::to_string(Seed);
        Sample reference;
        std::vector<Sample> products(c.ThreadOptions.size());
        // Alternating the programs spreads slow changes in the machine's speed or load over both,
        // where running one after the other in blocks would favour one side.
        for (int round = 0; round < caseRounds; ++round) {
            const ProgramOutcome plain = RunChecked(OBST_REFERENCE_RUNNER_PATH, {count, bound, seed});
            Record(reference, plain);
            for (std::size_t option = 0; option < c.ThreadOptions.size(); ++option) {
                std::vector<std::string> arguments = {"--count", count, "--randomize", bound, "--seed", seed};
                // An empty string must not reach the product as an argument, so --threads is left
                // out altogether.
                if (!c.ThreadOptions[option].empty()) {
                    arguments.insert(arguments.end(), {"--threads", c.ThreadOptions[option]});
                }
                const ProgramOutcome product = RunChecked(OBST_RUNNER_PATH, arguments);
                // With the same count, bound and seed the whole line must match, cost and root
                // included. One difference ends the benchmark, as times of unequal results can't
                // be compared.
                if (TreeLine(product) != TreeLine(plain)) {
                    std::fprintf(stderr, "The trees differ:\n  reference %s  product   %s", TreeLine(plain).c_str(),
                                 TreeLine(product).c_str());
                    return 1;
                }
                Record(products[option], product);
            }
        }
        for (std::size_t option = 0; option < c.ThreadOptions.size(); ++option) {
            const Sample& product = products[option];
            // Seconds become milliseconds here. The reference's figures are the same in each row
            // of a case, since its rounds serve every thread option.
            const double referenceMedian = Median(reference.Seconds) * 1000;
            const double referenceBest = *std::min_element(reference.Seconds.begin(), reference.Seconds.end()) * 1000;
            const double productMedian = Median(product.Seconds) * 1000;
            const double productBest = *std::min_element(product.Seconds.begin(), product.Seconds.end()) * 1000;
            const std::string threads = c.ThreadOptions[option].empty() ? "all" : c.ThreadOptions[option];
            // The ratios are reference over product, so above 1 the product is faster: 1200 ms
            // against 8 ms shows as 150.0x.
            std::printf("%5d %11ld %8s | %8.1f ms %7.1f ms | %8.2f ms %7.2f ms | %6.1fx %6.1fx | %9ld\n", c.Count,
                        c.WeightBound, threads.c_str(), referenceMedian, referenceBest, productMedian, productBest,
                        referenceMedian / productMedian, referenceBest / productBest, product.PeakKilobytes);
        }
        // A case can take minutes and output to a pipe is held in a buffer, so its rows are sent
        // on now.
        std::fflush(stdout);
    }
    // The numbers in this text repeat the defaults chosen for caseRounds and have to change with
    // them.
    std::printf("medians and bests of %s rounds, one reference and one product process each, alternately\n",
                rounds > 0 ? std::to_string(rounds).c_str() : "15 (999 sizes: 3)");
    return 0;
}
