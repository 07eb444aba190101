// The cost passes, compiled once per instruction set and dispatched at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "CostPass.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

#include "CostPass.h"
#include "CostPassControl.h"
#include "CostPassShared.h"
#include "DiagonalPass-inl.h"
#include "ExactPass-inl.h"
#include "PackedPass-inl.h"
#include "UsableProcessors.h"

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

// The share of one of participants threads of the cost pass of a size.
void FillShare(CostPassJob& job, int participant, int participants)
{
    const hn::ScalableTag<std::int32_t> d;
    if (job.Packed) {
        DiagonalPass<decltype(d), PackedCandidates<decltype(d)>>(d, job).Run(participant, participants);
    } else {
        DiagonalPass<decltype(d), ExactCandidates<decltype(d)>>(d, job).Run(participant, participants);
    }
}

const char* TargetName()
{
    return hwy::TargetName(HWY_TARGET);
}

// The processor features the target's code is compiled for, as the compiler names them.
const char* RequiredFeatures()
{
#ifdef HWY_TARGET_STR
    return HWY_TARGET_STR;
#else
    return "";
#endif
}

} // namespace HWY_NAMESPACE
} // namespace obst
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "Errors.h"
#include "Experiment.h"
#include "StoreReset.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace obst {

namespace {

// A compiled instruction set with its entry points.
struct CompiledTarget {
    std::int64_t Target;
    const char* (*Name)();
    const char* (*Features)();
    void (*FillShare)(CostPassJob& job, int participant, int participants);
};

#define OBST_COMPILED_TARGET(TARGET, NAMESPACE)                                                                        \
    CompiledTarget                                                                                                     \
    {                                                                                                                  \
        TARGET, &NAMESPACE::TargetName, &NAMESPACE::RequiredFeatures, &NAMESPACE::FillShare                            \
    }

// Best first. Why the engine chooses among them itself: Highway's library would choose too, but
// loading it calibrates a timer in every process, and the compiler's own feature test
// (__builtin_cpu_supports) brings a constructor that asks the processor many questions in every
// process, each a trip to the hypervisor on a virtual machine. The engine uses Highway's
// operations alone and asks the processor three questions, once, when a Run first needs them.
// The engine's tests check its choice against Highway's.
constexpr CompiledTarget CompiledTargets[] = {
#if HWY_ARCH_X86
#if HWY_TARGETS & HWY_AVX3_DL
    OBST_COMPILED_TARGET(HWY_AVX3_DL, N_AVX3_DL),
#endif
#if HWY_TARGETS & HWY_AVX3
    OBST_COMPILED_TARGET(HWY_AVX3, N_AVX3),
#endif
#if HWY_TARGETS & HWY_AVX2
    OBST_COMPILED_TARGET(HWY_AVX2, N_AVX2),
#endif
#if HWY_TARGETS & HWY_SSE4
    OBST_COMPILED_TARGET(HWY_SSE4, N_SSE4),
#endif
#if HWY_TARGETS & HWY_SSSE3
    OBST_COMPILED_TARGET(HWY_SSSE3, N_SSSE3),
#endif
#endif
    // The instruction set every processor of the build's architecture runs.
    CompiledTarget{HWY_STATIC_TARGET, &HWY_STATIC_DISPATCH(TargetName), &HWY_STATIC_DISPATCH(RequiredFeatures),
                   &HWY_STATIC_DISPATCH(FillShare)},
};

#undef OBST_COMPILED_TARGET

#if HWY_ARCH_X86
// The registers cpuid answers in.
enum Answer : std::size_t { Eax, Ebx, Ecx, Edx };

// A processor feature: the cpuid leaf, register and bit that report it, and the register state
// the operating system must save for it (the bits of XCR0).
struct X86Feature {
    std::string_view Name;
    unsigned Leaf;
    Answer Register;
    int Bit;
    std::uint64_t SavedState;
};

constexpr std::uint64_t SseState = 0x2;
constexpr std::uint64_t AvxState = SseState | 0x4;
constexpr std::uint64_t Avx512State = AvxState | 0xE0;

// Every feature the compiled targets' attributes name.
constexpr X86Feature X86Features[] = {
    {"sse2", 1, Edx, 26, SseState},
    {"ssse3", 1, Ecx, 9, SseState},
    {"sse4.1", 1, Ecx, 19, SseState},
    {"sse4.2", 1, Ecx, 20, SseState},
    {"pclmul", 1, Ecx, 1, SseState},
    {"aes", 1, Ecx, 25, SseState},
    {"avx", 1, Ecx, 28, AvxState},
    {"fma", 1, Ecx, 12, AvxState},
    {"f16c", 1, Ecx, 29, AvxState},
    {"avx2", 7, Ebx, 5, AvxState},
    {"bmi", 7, Ebx, 3, 0},
    {"bmi2", 7, Ebx, 8, 0},
    {"avx512f", 7, Ebx, 16, Avx512State},
    {"avx512dq", 7, Ebx, 17, Avx512State},
    {"avx512bw", 7, Ebx, 30, Avx512State},
    {"avx512vl", 7, Ebx, 31, Avx512State},
    {"avx512vbmi", 7, Ecx, 1, Avx512State},
    {"avx512vbmi2", 7, Ecx, 6, Avx512State},
    {"vaes", 7, Ecx, 9, AvxState},
    {"vpclmulqdq", 7, Ecx, 10, AvxState},
    {"avx512vnni", 7, Ecx, 11, Avx512State},
    {"avx512bitalg", 7, Ecx, 12, Avx512State},
    {"avx512vpopcntdq", 7, Ecx, 14, Avx512State},
};

// What the processor reports, asked once, when a Run first needs it: three questions answer
// every feature above.
struct X86Report {
    std::array<std::array<unsigned, 4>, 8> Leaves{};
    std::uint64_t SavedState = 0;
};

const X86Report& Report()
{
    static const X86Report report = [] {
        X86Report result;
        unsigned highest = 0;
        unsigned unused = 0;
        __cpuid(0, highest, unused, unused, unused);
        for (unsigned leaf : {1U, 7U}) {
            if (leaf <= highest) {
                auto& registers = result.Leaves[leaf];
                __cpuid_count(leaf, 0, registers[0], registers[1], registers[2], registers[3]);
            }
        }
        constexpr int OsSavesState = 27;
        if ((result.Leaves[1][Ecx] >> OsSavesState & 1) != 0) {
            unsigned low = 0;
            unsigned high = 0;
            asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
            result.SavedState = (std::uint64_t{high} << 32) | low;
        }
        return result;
    }();
    return report;
}
#endif

} // namespace

bool ProcessorHasFeature(std::string_view feature)
{
#if HWY_ARCH_X86
    for (const X86Feature& known : X86Features) {
        if (known.Name == feature) {
            const X86Report& report = Report();
            return (report.Leaves[known.Leaf][known.Register] >> known.Bit & 1) != 0 &&
                   (report.SavedState & known.SavedState) == known.SavedState;
        }
    }
#endif
    static_cast<void>(feature);
    return false;
}

namespace {

bool Runs(const CompiledTarget& target)
{
    std::string_view features = target.Features();
    while (!features.empty()) {
        const std::size_t comma = features.find(',');
        if (!ProcessorHasFeature(features.substr(0, comma))) {
            return false;
        }
        features = comma == std::string_view::npos ? std::string_view() : features.substr(comma + 1);
    }
    return true;
}

const CompiledTarget& BestTarget()
{
    static const CompiledTarget& best = *std::find_if(std::begin(CompiledTargets), std::end(CompiledTargets), Runs);
    return best;
}

// The compiled target the setting names, or the best; a target this machine does not run is
// refused, as a silent fallback would measure something else.
const CompiledTarget& TargetFor(std::int64_t setting)
{
    if (setting == 0) {
        return BestTarget();
    }
    for (const CompiledTarget& compiled : CompiledTargets) {
        if (compiled.Target == setting && Runs(compiled)) {
            return compiled;
        }
    }
    throw EError("The instruction set " + std::to_string(setting) + " is not one this machine runs");
}

alignas(64) CostDiagonals Diagonals{};
CostScratch Scratch{};
CostPassJob Job;

// The pass's threads and the thread that may be preparing them. At the program's end members go
// in reverse order: a preparation still running is joined before the threads it starts stop.
struct PassThreads {
    WorkerPool Pool;
    std::jthread Preparation;
};
PassThreads Threads;

// How far the copy of the costs and the scratch are faulted in: a size faults in the pages it
// reaches first together, as the stores do, a few at a time, instead of a trap a page.
std::size_t FaultedDiagonalBytes = 0;
bool ScratchFaulted = false;

void FaultInCopies(std::int32_t cells)
{
    if (!ScratchFaulted) {
        FaultIn(&Scratch, sizeof Scratch);
        ScratchFaulted = true;
    }
    const std::size_t through = static_cast<std::size_t>(cells) * sizeof(std::int32_t);
    if (through > FaultedDiagonalBytes) {
        constexpr std::size_t Step = 64 * 1024;
        const std::size_t end = std::min(sizeof Diagonals, (through + Step - 1) / Step * Step);
        FaultIn(reinterpret_cast<std::byte*>(&Diagonals) + FaultedDiagonalBytes, end - FaultedDiagonalBytes);
        FaultedDiagonalBytes = end;
    }
}

// Whether every weight of the size lies in 0 ... LargestPackedWeight, so that no sum can wrap
// and the packed pass may run.
bool WeightsFitPackedPass(std::int32_t size)
{
    const auto fits = [](std::int32_t weight) { return weight >= 0 && weight <= LargestPackedWeight; };
    for (std::int32_t k = 0; k <= size; ++k) {
        if (!fits(GapWeights[k]) || (k >= 1 && !fits(KeyWeights[k]))) {
            return false;
        }
    }
    return true;
}

} // namespace

int DefaultCostPassThreads()
{
    // Read once: the affinity and the quota are files and system calls, and every Run's
    // settings start from this.
    static const int threads = std::clamp(UsableProcessors(), 1, MostCostPassThreads);
    return threads;
}

int LargestCostPassThreads()
{
    return MostCostPassThreads;
}

CostPassResult FillCosts(std::int32_t size, const CostPassSettings& settings)
{
    const CompiledTarget& target = TargetFor(settings.Target);
    // The weights of the size where vectors may read past the last; the diagonal of length 0.
    std::copy(KeyWeights.All().begin(), KeyWeights.All().begin() + size, Scratch.KeyWeights.begin() + 1);
    std::copy(GapWeights.All().begin(), GapWeights.All().begin() + size + 1, Scratch.GapWeights.begin());
    std::copy(GapWeights.All().begin(), GapWeights.All().begin() + size + 1, Scratch.DiagonalWeights.begin());
    Job.Size = size;
    Job.Packed = WeightsFitPackedPass(size);
    Job.Diagonals = &Diagonals;
    FillDiagonalStarts(size, Job.DiagonalStarts);
    FaultInCopies(Job.DiagonalStarts[static_cast<std::size_t>(size) + 1]);
    Job.Scratch = &Scratch;
    std::fill_n(Diagonals.begin(), size + 1, 0); // diagonal 0: C(k, k) = 0

    const int participants = size < settings.SmallestSharedSize
                                 ? 1
                                 : std::clamp(settings.Threads > 0 ? settings.Threads : DefaultCostPassThreads(), 1,
                                              MostCostPassThreads);
    Job.GroupDone.Reset(participants);
    Job.ResetGroupCounts();
    for (SharedCount& progress : Job.Progress) {
        progress.Value.store(0, std::memory_order_relaxed);
    }
    auto share = [&target](int participant, int count) { target.FillShare(Job, participant, count); };
    Threads.Pool.Run(participants, share);

    CostPassResult result{0, false};
    for (int participant = 0; participant < participants; ++participant) {
        result.StepCount += Job.Results[static_cast<std::size_t>(participant)].StepCount;
        result.ReachedCeiling |= Job.Results[static_cast<std::size_t>(participant)].ReachedCeiling;
    }
    return result;
}

const char* CostPassTargetName(std::int64_t target)
{
    return TargetFor(target).Name();
}

void PrepareCostPass(int threads)
{
    FaultInCopies(LargestDiagonalsEnd);
    Threads.Pool.Start(std::clamp(threads, 1, MostCostPassThreads));
}

void AwaitPreparation()
{
    if (Threads.Preparation.joinable()) {
        Threads.Preparation.join();
    }
}

void PrepareRunsInBackground()
{
    AwaitPreparation();
    Threads.Preparation = std::jthread([] {
        PrepareStores();
        PrepareCostPass();
    });
}

std::vector<std::int64_t> SupportedCostPassTargets()
{
    std::vector<std::int64_t> targets;
    for (const CompiledTarget& target : CompiledTargets) {
        if (Runs(target) && std::find(targets.begin(), targets.end(), target.Target) == targets.end()) {
            targets.push_back(target.Target);
        }
    }
    return targets;
}

} // namespace obst
#endif
