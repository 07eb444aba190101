#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace obst {

// The number of threads a size's cost pass may spread over: 1 keeps it on the calling thread.
// Between 1 and the largest count the pass can use; the default is the machine's hardware
// concurrency. Small sizes stay on the calling thread whatever the setting.
void UseCostPassThreads(int threads);
int CostPassThreads();
int LargestCostPassThreads();

// The smallest size spread over threads; smaller sizes stay on the calling thread. The default
// suits the speed of the engine; tests lower it to run the threads on small sizes.
void UseSmallestSharedSize(std::int32_t size);
std::int32_t SmallestSharedSize();

// What the first large size would do once, ahead of it: starts the threads and faults in the
// pass's copies. Must not run beside a Run.
void PrepareCostPass();

// The instruction sets compiled in that this machine runs, best first, as Highway names them
// (HWY_AVX3, HWY_AVX2, ...).
std::vector<std::int64_t> SupportedCostPassTargets();
// Whether the processor has the feature, named as a compiler's target attribute names it
// ("avx2", "avx512f", ...), and the operating system keeps the registers it uses. A feature
// the engine's instruction sets do not need is taken as missing.
bool ProcessorHasFeature(std::string_view feature);
// Runs the cost pass on target from now on, one of SupportedCostPassTargets(); 0 returns to the
// best.
void UseCostPassTarget(std::int64_t target);

} // namespace obst
