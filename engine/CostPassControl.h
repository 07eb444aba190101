#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace obst {

// The number of threads a size's cost pass spreads over by default: one per processor the
// process may use (UsableProcessors).
int DefaultCostPassThreads();
// The most threads a size's cost pass can use.
int LargestCostPassThreads();

// How the cost passes of a Run are computed. Every setting gives the same stores, step counts
// and sink calls; they change only the speed.
struct CostPassSettings {
    // Threads a size's cost pass may spread over, 1 ... LargestCostPassThreads(): 1 keeps every
    // size on the calling thread; 0 takes DefaultCostPassThreads(), asked only when a size is
    // shared, so that a small Run never reads the system's limits.
    int Threads = 0;
    // The smallest size spread over threads: smaller sizes' groups are too short to share
    // (docs/performance.md), and a Run that stays below it never starts a thread. Tests lower it
    // to run the threads on small sizes.
    std::int32_t SmallestSharedSize = 400;
    // The instruction set, one of SupportedCostPassTargets(); 0 for the best this machine runs.
    std::int64_t Target = 0;
};

// What the first large size would do once, ahead of it: starts the threads and faults in the
// pass's copies. Must not run beside a Run.
void PrepareCostPass(int threads = DefaultCostPassThreads());

// The instruction sets compiled in that this machine runs, best first, as Highway names them
// (HWY_AVX3, HWY_AVX2, ...).
std::vector<std::int64_t> SupportedCostPassTargets();
// The name of an instruction set of SupportedCostPassTargets(), such as "AVX3"; 0 names the
// best this machine runs.
const char* CostPassTargetName(std::int64_t target = 0);
// Whether the processor has the feature, named as a compiler's target attribute names it
// ("avx2", "avx512f", ...), and the operating system keeps the registers it uses. A feature
// the engine's instruction sets do not need is taken as missing.
bool ProcessorHasFeature(std::string_view feature);

} // namespace obst
