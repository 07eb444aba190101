// Whole Runs of the product engine against the plain reference engine, on the same work, with
// the ratio of their medians.

#include "CostPassControl.h"
#include "Experiment.h"
#include "Machine.h"
#include "OptimalTree.h"
#include "ReferenceEngine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Times whole Runs of both engines on the same weight bound and seed, and single sizes on separate
// variants of the fast engine. Benchmarks are registered first, then run through a MedianReporter,
// which stores each median under its run's name. Once they are done, PrintRatios pairs the stored
// medians of the two engines by the part of the name after the first slash, so both must be
// registered with the same arguments and settings.
constexpr std::int32_t WeightBound = 20;
// Fixed, so that repeated iterations and both engines work on the same weights.
constexpr std::uint32_t Seed = 1;

// Passes no settings, so the engine's defaults apply, and an empty callback, so no output is
// timed.
void FastRun(benchmark::State& state)
{
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        obst::RunExperiment(
            count, WeightBound, [](const obst::GrowthPoint&) {}, Seed);
    }
}

// One size's pass on one thread on a variant, in candidates a second: what the engine's choice
// of variant weighs. The weight bound picks the packed or the exact pass.
void SizeOnVariant(benchmark::State& state, obst::CostPassVariant variant)
{
    const auto size = static_cast<std::int32_t>(state.range(0));
    const obst::CostPassSettings settings{.Threads = 1, .Target = variant.Target, .VectorBits = variant.VectorBits};
    // Prepared once, outside the timed loop: the iterations repeat only the pass over the same
    // size.
    obst::PrepareSize(size, static_cast<std::int32_t>(state.range(1)));
    std::int32_t bestRoot = 1;
    std::int64_t candidates = 0;
    for (auto _ : state) {
        candidates += obst::ComputeOptimalTree(size, bestRoot, settings);
    }
    // kIsRate divides the sum over the iterations by the elapsed time: 3000000 candidates in 0.5
    // seconds show as 6 million a second.
    state.counters["candidates"] = benchmark::Counter(static_cast<double>(candidates), benchmark::Counter::kIsRate);
    state.SetLabel(obst::CostPassVariantName(variant));
}

// The stores are made once before the timing starts and used again by each iteration.
void ReferenceRun(benchmark::State& state)
{
    const auto count = static_cast<std::int32_t>(state.range(0));
    const auto stores = obst::reference::MakeStoreSet();
    for (auto _ : state) {
        obst::reference::RunExperiment(
            *stores, count, WeightBound, [](const obst::GrowthPoint&) {}, Seed);
    }
}

// For 100 and 300 sizes the library picks the number of iterations; 999 sizes are held to one
// iteration and three repetitions to bound the total time.
void Register(const char* name, void (*run)(benchmark::State&))
{
    benchmark::RegisterBenchmark(name, run)->Arg(100)->Arg(300)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(name, run)->Arg(999)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Prints as the console does and keeps the medians, for the ratios at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // The library reports a median only for benchmarks with repetitions, as a run of its own among
    // the aggregates.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                medians_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
    }

    void PrintRatios() const
    {
        std::printf("\nreference / fast, medians of one run:\n");
        for (const auto& [name, fast] : medians_) {
            // rfind with position 0 tests for a prefix. It passes over the reference's own entries
            // and those of SizeOnVariant.
            if (name.rfind("FastRun/", 0) != 0) {
                continue;
            }
            // Keeps what the library appends after the size, such as "/real_time", so the key
            // matches the reference's only while Register treats both alike.
            const std::string count = name.substr(name.find('/') + 1);
            const auto reference = medians_.find("ReferenceRun/" + count);
            // A benchmark filter can leave a fast Run without its partner; such a Run gets no
            // ratio.
            if (reference != medians_.end()) {
                std::printf("  N = %-22s %8.1f ms / %8.2f ms = %6.1fx\n", count.c_str(), reference->second, fast,
                            reference->second / fast);
            }
        }
    }

private:
    // In milliseconds, the unit set at each registration here.
    std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char** argv)
{
    Register("FastRun", FastRun);
    Register("ReferenceRun", ReferenceRun);
    for (const obst::CostPassVariant variant : obst::SupportedCostPassVariants()) {
        if (variant.VectorBits >= 256) {
            const std::string label = obst::CostPassVariantName(variant);
            // The label is cut at its first comma, or kept whole if it has none, and the vector
            // width is added.
            const std::string name = "SizeOnVariant/" + label.substr(0, label.find(',')) + "_" +
                                     std::to_string(variant.VectorBits);
            benchmark::RegisterBenchmark(name.c_str(), SizeOnVariant, variant)
                ->ArgsProduct({{300, 600, 999}, {WeightBound, 2147483647}})
                ->Repetitions(5)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    // Takes the library's own flags out of argv, so whatever is left is an error.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::printf("%s\n", obst::support::MachineDescription().c_str());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
