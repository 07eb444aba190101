#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
    // The instruction set, one of SupportedCostPassTargets(), and its vector width in bits, one of
    // SupportedCostPassVariants(): 0 for the best target that has the width, or for the target's
    // widest vectors. Both 0 leave the choice to the engine, which measures the candidates on a
    // Run's sizes from CostPassCalibrationSize on and then keeps the fastest.
    std::int64_t Target = 0;
    std::int32_t VectorBits = 0;
};

// An instruction set, as Highway names it (HWY_AVX3, HWY_AVX2, ...), at a vector width.
struct CostPassVariant {
    std::int64_t Target = 0;
    std::int32_t VectorBits = 0;
    friend bool operator==(const CostPassVariant&, const CostPassVariant&) = default;
};

// The passes for weights that no sum can wrap with, and for any weights.
enum class CostPassKind { Packed, Exact };

// The smallest size the engine's choice of variant is measured on: its pass takes long enough to
// time, and smaller sizes, whose fixed work weighs more, run the best instruction set at full
// width without measuring.
inline constexpr std::int32_t CostPassCalibrationSize = 300;
// The sizes each candidate variant is measured on, one after the other in turn; the fastest of
// its samples counts. With two, a machine whose other processes keep its cores busy made one
// process in sixteen choose a slower variant; with four, none of over two hundred.
inline constexpr std::int32_t CostPassSamplesPerCandidate = 4;

// What the first large size would do once, ahead of it: starts the threads and faults in the
// pass's copies. Must not run beside a Run.
void PrepareCostPass(int threads = DefaultCostPassThreads());

// The instruction sets compiled in that this machine runs, best first.
std::vector<std::int64_t> SupportedCostPassTargets();
// The instruction sets and widths compiled in that this machine runs, best first, each target's
// widest first.
std::vector<CostPassVariant> SupportedCostPassVariants();
// The name of a variant as settings give it (0 for the best target or its widest vectors), such
// as "AVX3, 256-bit vectors".
std::string CostPassVariantName(const CostPassVariant& variant);
// The variant the engine chose for the kind of pass, once a size it chooses for has reached
// CostPassCalibrationSize and measured every candidate; until then none.
std::optional<CostPassVariant> ChosenCostPassVariant(CostPassKind kind);
// Whether the processor has the feature, named as a compiler's target attribute names it
// ("avx2", "avx512f", ...), and the operating system keeps the registers it uses. A feature
// the engine's instruction sets do not need is taken as missing.
bool ProcessorHasFeature(std::string_view feature);

} // namespace obst
