// The cost passes, compiled once per instruction set and dispatched at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "CostPass.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

#include "BlockedPass-inl.h"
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

// Whether the passes on vectors of Lanes lanes go by blocks, and so read the copies by rows that
// FillCosts prepares instead of the diagonals.
template <std::size_t Lanes>
constexpr bool GoesByBlocks()
{
    return !HWY_HAVE_SCALABLE && hn::MaxLanes(hn::CappedTag<std::int32_t, Lanes>()) >= SmallestBlockCells;
}

// The share of one of participants threads of the cost pass of a size, on vectors of Lanes lanes.
template <std::size_t Lanes>
void FillShareOn(CostPassJob& job, int participant, int participants)
{
    const hn::CappedTag<std::int32_t, Lanes> d;
    if constexpr (GoesByBlocks<Lanes>()) {
        if (job.Packed) {
            BlockedPass<decltype(d), false>(d, job).Run(participant, participants);
        } else {
            BlockedPass<decltype(d), true>(d, job).Run(participant, participants);
        }
    } else if (job.Packed) {
        DiagonalPass<decltype(d), PackedCandidates<decltype(d)>>(d, job).Run(participant, participants);
    } else {
        DiagonalPass<decltype(d), ExactCandidates<decltype(d)>>(d, job).Run(participant, participants);
    }
}

// The target's full vectors.
constexpr std::size_t WidestLanes = hn::MaxLanes(hn::ScalableTag<std::int32_t>());
constexpr std::int32_t VectorBits = static_cast<std::int32_t>(WidestLanes * 32);
constexpr bool ByBlocks = GoesByBlocks<WidestLanes>();

void FillShare(CostPassJob& job, int participant, int participants)
{
    FillShareOn<WidestLanes>(job, participant, participants);
}

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
// The same instructions on 256-bit vectors (AVX-512VL): a processor with one 512-bit port but two
// 256-bit ones may do more this way.
void FillShare256(CostPassJob& job, int participant, int participants)
{
    FillShareOn<8>(job, participant, participants);
}
#endif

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
#include "SharingGuard.h"
#include "StoreReset.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace obst {

namespace {

// An instruction set at a vector width, compiled, with its entry points.
struct CompiledVariant {
    std::int64_t Target;
    std::int32_t VectorBits;
    bool ByBlocks;
    const char* (*Name)();
    const char* (*Features)();
    void (*FillShare)(CostPassJob& job, int participant, int participants);
};

#define OBST_COMPILED_VARIANT(TARGET, NAMESPACE, BITS, BY_BLOCKS, FILL_SHARE)                                          \
    CompiledVariant                                                                                                    \
    {                                                                                                                  \
        TARGET, BITS, BY_BLOCKS, &NAMESPACE::TargetName, &NAMESPACE::RequiredFeatures, &NAMESPACE::FILL_SHARE          \
    }
#define OBST_COMPILED_TARGET(TARGET, NAMESPACE)                                                                        \
    OBST_COMPILED_VARIANT(TARGET, NAMESPACE, NAMESPACE::VectorBits, NAMESPACE::ByBlocks, FillShare)
#define OBST_COMPILED_AT_256_BITS(TARGET, NAMESPACE)                                                                   \
    OBST_COMPILED_VARIANT(TARGET, NAMESPACE, 256, NAMESPACE::GoesByBlocks<8>(), FillShare256)

// Best first, each instruction set at its full width first. Why the engine chooses among them
// itself: Highway's library would choose too, but loading it calibrates a timer in every process,
// and the compiler's own feature test (__builtin_cpu_supports) brings a constructor that asks the
// processor many questions in every process, each a trip to the hypervisor on a virtual machine.
// The engine uses Highway's operations alone and asks the processor three questions, once, when
// a Run first needs them. The engine's tests check its choice against Highway's.
constexpr CompiledVariant CompiledVariants[] = {
#if HWY_ARCH_X86
#if HWY_TARGETS & HWY_AVX3_DL
    OBST_COMPILED_TARGET(HWY_AVX3_DL, N_AVX3_DL),
    OBST_COMPILED_AT_256_BITS(HWY_AVX3_DL, N_AVX3_DL),
#endif
#if HWY_TARGETS & HWY_AVX3
    OBST_COMPILED_TARGET(HWY_AVX3, N_AVX3),
    OBST_COMPILED_AT_256_BITS(HWY_AVX3, N_AVX3),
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
    CompiledVariant{HWY_STATIC_TARGET, HWY_STATIC_DISPATCH(VectorBits), HWY_STATIC_DISPATCH(ByBlocks),
                    &HWY_STATIC_DISPATCH(TargetName), &HWY_STATIC_DISPATCH(RequiredFeatures),
                    &HWY_STATIC_DISPATCH(FillShare)},
};

#undef OBST_COMPILED_AT_256_BITS
#undef OBST_COMPILED_VARIANT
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

bool Runs(const CompiledVariant& variant)
{
    std::string_view features = variant.Features();
    while (!features.empty()) {
        const std::size_t comma = features.find(',');
        if (!ProcessorHasFeature(features.substr(0, comma))) {
            return false;
        }
        features = comma == std::string_view::npos ? std::string_view() : features.substr(comma + 1);
    }
    return true;
}

// The variants this machine runs, each once, best first.
const std::vector<const CompiledVariant*>& RunnableVariants()
{
    static const std::vector<const CompiledVariant*> runnable = [] {
        std::vector<const CompiledVariant*> result;
        for (const CompiledVariant& variant : CompiledVariants) {
            const auto same = [&variant](const CompiledVariant* other) {
                return other->Target == variant.Target && other->VectorBits == variant.VectorBits;
            };
            if (Runs(variant) && std::none_of(result.begin(), result.end(), same)) {
                result.push_back(&variant);
            }
        }
        return result;
    }();
    return runnable;
}

// The variant the settings name: the first this machine runs of the target, or of any when 0,
// at the width, or the widest when 0. One this machine does not run is refused, as a silent
// fallback would measure something else.
const CompiledVariant& VariantFor(std::int64_t target, std::int32_t vectorBits)
{
    for (const CompiledVariant* variant : RunnableVariants()) {
        if ((target == 0 || variant->Target == target) && (vectorBits == 0 || variant->VectorBits == vectorBits)) {
            return *variant;
        }
    }
    throw EError("The instruction set " + (target == 0 ? std::string("best") : std::to_string(target)) +
                 (vectorBits == 0 ? "" : " at " + std::to_string(vectorBits) + "-bit vectors") +
                 " is not one this machine runs");
}

// The variants worth measuring here: the best instruction set at its full width and at 256 bits,
// and AVX2 where it is another. Which is fastest depends on the processor's vector ports, not on
// the instructions' age; narrower vectors than 256 bits do less on every processor that has wider.
const std::vector<const CompiledVariant*>& CandidateVariants()
{
    static const std::vector<const CompiledVariant*> candidates = [] {
        const CompiledVariant* best = RunnableVariants().front();
        std::vector<const CompiledVariant*> result;
        for (const CompiledVariant* variant : RunnableVariants()) {
            if (variant == best ||
                (variant->VectorBits == 256 && (variant->Target == best->Target || variant->Target == HWY_AVX2))) {
                result.push_back(variant);
            }
        }
        return result;
    }();
    return candidates;
}

// The processor time of the calling thread: on a shared machine the clock would also count other
// processes' turns on the core against whichever variant they fell on. Of a size spread over
// threads it counts the caller's share, which a faster variant shortens alike.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The variant a pass runs when the settings leave it to the engine: the fastest here, measured on
// a Run's own sizes, as every variant gives the same results. Sizes below CostPassCalibrationSize
// run the best instruction set at full width and measure nothing, so that a small Run pays
// nothing. From that size on, sizes take the candidates in turn, CostPassSamplesPerCandidate
// each, timed per candidate evaluated; the fastest sample of each decides, for every later size
// and Run of the process. Only FillCosts changes the choice, and like the tables it fills, it is
// called by one thread at a time (the window runs its Runs one after another on its thread); the
// decision is published atomically, so that any thread may read it.
class VariantChoice {
public:
    const CompiledVariant* Chosen() const { return chosen_.load(std::memory_order_acquire); }

    // Whether the size is one the choice is measured on.
    bool Measures(std::int32_t size) const { return Chosen() == nullptr && size >= CostPassCalibrationSize; }

    const CompiledVariant& For(std::int32_t size) const
    {
        if (const CompiledVariant* chosen = Chosen()) {
            return *chosen;
        }
        return *CandidateVariants()[Measures(size) ? Turn() : 0];
    }

    // The time a measured size took on the variant For gave it, per candidate evaluated.
    void Record(double secondsPerCandidate)
    {
        double& fastest = fastest_[Turn()];
        fastest = std::min(fastest, secondsPerCandidate);
        const std::size_t candidates = CandidateVariants().size();
        if (++measured_ == candidates * static_cast<std::size_t>(CostPassSamplesPerCandidate)) {
            const auto best = std::min_element(fastest_.begin(), fastest_.begin() + candidates) - fastest_.begin();
            chosen_.store(CandidateVariants()[static_cast<std::size_t>(best)], std::memory_order_release);
        }
    }

private:
    std::size_t Turn() const { return measured_ % CandidateVariants().size(); }

    // The fastest sample of each candidate, of which there are three at most.
    std::array<double, 3> fastest_{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::infinity()};
    std::size_t measured_ = 0;
    std::atomic<const CompiledVariant*> chosen_{nullptr};
};

SharingGuard Sharing;

// The packed and the exact pass differ in what bounds them, so each has its own choice.
VariantChoice PackedChoice;
VariantChoice ExactChoice;

VariantChoice& ChoiceFor(CostPassKind kind)
{
    return kind == CostPassKind::Packed ? PackedChoice : ExactChoice;
}

alignas(64) CostDiagonals Diagonals{};
RowCopies Rows{}; // the larger sizes' copies on huge pages by their type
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
// reaches first together, as the stores do, instead of a trap a page; the scratch in one call,
// whole for the order by lengths, as even a small size reaches most of its pages.
FaultedExtent FaultedDiagonals{64 * 1024, sizeof Diagonals};
FaultedExtent FaultedScratch{4096, sizeof Scratch};
FaultedExtent FaultedRows{64 * 1024, sizeof Rows.Numbers};
FaultedExtent FaultedSmallSizesRows{64 * 1024, sizeof Rows.SmallSizesNumbers};

void FaultInCopies(std::int32_t cells)
{
    FaultedScratch.Reach(sizeof Scratch, &Scratch);
    FaultedDiagonals.Reach(static_cast<std::size_t>(cells) * sizeof(std::int32_t), &Diagonals);
}

// The rows of the copies of the passes by blocks that a size reaches: whole blocks of the widest
// vectors. Where a hypervisor backs memory when it is first written (machine B), a small page
// costs about 7 us more then, faulted in ahead or not, and a huge page 120 us in all, which the
// copies of every size from 112 to 319 keys share.
void FaultInRowCopies(std::int32_t size)
{
    FaultedScratch.Reach(BlockScratchBytes, &Scratch);
    const std::size_t bytes = 3 * RowCopyNumbersFor(size) * sizeof(std::uint32_t);
    if (size <= LargestSmallPagesCopiesSize) {
        FaultedSmallSizesRows.Reach(bytes, Rows.SmallSizesNumbers.data());
    } else {
        static std::once_flag advised;
        std::call_once(advised, [] { AdviseHugePages(Rows.Numbers.data(), sizeof Rows.Numbers); });
        FaultedRows.Reach(bytes, Rows.Numbers.data());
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

// The second-level cache of a core, as the C library reads it from the processor; 1 MB where it
// cannot tell.
std::int64_t SecondLevelCacheBytes()
{
    static const std::int64_t bytes = [] {
        const long reported = sysconf(_SC_LEVEL2_CACHE_SIZE);
        return reported > 0 ? std::int64_t{reported} : std::int64_t{1} << 20;
    }();
    return bytes;
}

// From how many bytes read a group's scan prefetches. The packed scan does little with each line
// it reads, so that prefetching costs it 5 % where the group's lines stay in the second-level
// cache from one group to the next (about half of it holds them beside the tables' writes); the
// exact scan hides the prefetches in its work at every size (docs/performance.md).
std::int64_t PrefetchFromGroupBytes(bool packed)
{
    return packed ? SecondLevelCacheBytes() / 2 : 0;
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
    const bool engineChooses = settings.Target == 0 && settings.VectorBits == 0;
    const CompiledVariant* named = engineChooses ? nullptr : &VariantFor(settings.Target, settings.VectorBits);
    // The gap weights where vectors may read past the last.
    std::copy(GapWeights.All().begin(), GapWeights.All().begin() + size + 1, Scratch.GapWeights.begin());
    for (std::int32_t key = 1; key <= size; ++key) {
        std::array<char, sizeof(std::uint64_t)> word;
        word.fill(BlankNameByte);
        std::memcpy(word.data(), &KeyNames[key], sizeof(TNodeName));
        std::memcpy(&Scratch.KeyNameWords[static_cast<std::size_t>(key)], word.data(), word.size());
    }
    Job.Size = size;
    Job.Packed = WeightsFitPackedPass(size);
    Job.PrefetchFromGroupBytes = PrefetchFromGroupBytes(Job.Packed);
    Job.Scratch = &Scratch;
    VariantChoice& choice = ChoiceFor(Job.Packed ? CostPassKind::Packed : CostPassKind::Exact);
    const CompiledVariant& variant = engineChooses ? choice.For(size) : *named;
    if (variant.ByBlocks) {
        std::uint32_t sum = 0;
        for (std::int32_t key = 0; key <= size; ++key) {
            sum += key == 0 ? 0 : static_cast<std::uint32_t>(KeyWeights[key]);
            Scratch.KeyWeightSums[static_cast<std::size_t>(key)] = sum;
        }
        Job.Rows = &Rows;
        FaultInRowCopies(size);
        for (std::int32_t diagonal = 0; diagonal <= size / SmallestBlockCells + 1; ++diagonal) {
            Job.BlockBatchesTaken[static_cast<std::size_t>(diagonal)].Value.store(0, std::memory_order_relaxed);
        }
    } else {
        Job.Diagonals = &Diagonals;
        FillDiagonalStarts(size, Job.DiagonalStarts);
        FaultInCopies(Job.DiagonalStarts[static_cast<std::size_t>(size) + 1]);
        // The key weights where vectors may read past the last; the diagonal of length 0.
        std::copy(KeyWeights.All().begin(), KeyWeights.All().begin() + size, Scratch.KeyWeights.begin() + 1);
        std::copy(GapWeights.All().begin(), GapWeights.All().begin() + size + 1, Scratch.DiagonalWeights.begin());
        std::fill_n(Diagonals.begin(), size + 1, 0); // diagonal 0: C(k, k) = 0
    }

    const bool engineShares = settings.Threads == 0 && size >= settings.SmallestSharedSize && Sharing.Allows();
    const int participants = size < settings.SmallestSharedSize || (settings.Threads == 0 && !engineShares)
                                 ? 1
                                 : std::clamp(settings.Threads > 0 ? settings.Threads : DefaultCostPassThreads(), 1,
                                              MostCostPassThreads);
    Job.GroupDone.Reset(participants);
    Job.ResetGroupCounts();
    for (SharedCount& progress : Job.Progress) {
        progress.Value.store(0, std::memory_order_relaxed);
    }
    const bool measured = engineChooses && choice.Measures(size);
    auto share = [&variant](int participant, int count) { variant.FillShare(Job, participant, count); };
    const double start = measured ? ThreadSeconds() : 0.0;
    const auto clockStart = std::chrono::steady_clock::now();
    Threads.Pool.Run(participants, share);

    CostPassResult result{0, false};
    for (int participant = 0; participant < participants; ++participant) {
        result.StepCount += Job.Results[static_cast<std::size_t>(participant)].StepCount;
        result.ReachedCeiling |= Job.Results[static_cast<std::size_t>(participant)].ReachedCeiling;
    }
    if (measured) {
        choice.Record((ThreadSeconds() - start) / result.StepCount);
    }
    if (settings.Threads == 0 && result.StepCount > 0) {
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - clockStart;
        Sharing.Record(participants, seconds.count() / static_cast<double>(result.StepCount));
    }
    return result;
}

std::string CostPassVariantName(const CostPassVariant& variant)
{
    const CompiledVariant& compiled = VariantFor(variant.Target, variant.VectorBits);
    return std::string(compiled.Name()) + ", " + std::to_string(compiled.VectorBits) + "-bit vectors";
}

std::optional<CostPassVariant> ChosenCostPassVariant(CostPassKind kind)
{
    if (const CompiledVariant* chosen = ChoiceFor(kind).Chosen()) {
        return CostPassVariant{chosen->Target, chosen->VectorBits};
    }
    return std::nullopt;
}

void PrepareCostPass(int threads)
{
    FaultInCopies(LargestDiagonalsEnd);
    FaultInRowCopies(LargestSmallPagesCopiesSize);
    FaultInRowCopies(LargestSize);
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
    for (const CompiledVariant* variant : RunnableVariants()) {
        if (std::find(targets.begin(), targets.end(), variant->Target) == targets.end()) {
            targets.push_back(variant->Target);
        }
    }
    return targets;
}

std::vector<CostPassVariant> SupportedCostPassVariants()
{
    std::vector<CostPassVariant> variants;
    for (const CompiledVariant* variant : RunnableVariants()) {
        variants.push_back({variant->Target, variant->VectorBits});
    }
    return variants;
}

} // namespace obst
#endif
