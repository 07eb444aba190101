// The scan's bound on this machine, per instruction set and vector width: a register-only loop of
// independent add + min pairs, the two operations a candidate of the packed scan needs at least,
// gives the candidates a core could take a second if the scan did nothing else. Beside it, what a
// size of 999 keys takes on one core with the engine on the same instruction set, and what a scan
// that reads along rows instead of diagonals reaches on the same core.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "RooflineBench.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#ifndef OBST_BENCH_ROW_STRIDE
#define OBST_BENCH_ROW_STRIDE
namespace obst::bench {
// The distance of the rows of the copies a scan along rows reads, in numbers: at a multiple of 4 KB
// a tile's reads would all fall in one set of the first-level cache. A constant, so that a tile's
// rows are one address apart by a displacement each.
inline constexpr std::size_t RowStride = 1040;
} // namespace obst::bench
#endif

HWY_BEFORE_NAMESPACE();
namespace obst::bench {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Add + min pairs a second on vectors of d, in six independent chains: enough to keep every
// vector port busy, few enough to stay in the registers of every x86 target. Named, not an
// array, so that the compiler keeps them in registers.
template <class D>
double PairsPerSecondOn(D d, std::int64_t iterations)
{
    const auto step = hn::Set(d, 1);
    auto s0 = hn::Set(d, 0), s1 = hn::Set(d, 1), s2 = hn::Set(d, 2), s3 = hn::Set(d, 3), s4 = hn::Set(d, 4),
         s5 = hn::Set(d, 5);
    auto m0 = s0, m1 = s1, m2 = s2, m3 = s3, m4 = s4, m5 = s5;
    const auto pair = [&step](auto& sum, auto& minimum) HWY_ATTR {
        sum = hn::Add(sum, step);
        minimum = hn::Min(minimum, sum);
    };
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < iterations; ++i) {
        pair(s0, m0);
        pair(s1, m1);
        pair(s2, m2);
        pair(s3, m3);
        pair(s4, m4);
        pair(s5, m5);
        // Keeps the compiler from folding the chains into multiplies.
        asm volatile("" : "+v"(s0.raw), "+v"(s1.raw), "+v"(s2.raw), "+v"(s3.raw), "+v"(s4.raw), "+v"(s5.raw));
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    asm volatile("" : : "v"(m0.raw), "v"(m1.raw), "v"(m2.raw), "v"(m3.raw), "v"(m4.raw), "v"(m5.raw));
    return static_cast<double>(iterations) * 6 / seconds.count();
}

// The fastest of a few tries of measure(d) on vectors of the given lanes, 0 for the full width:
// a measurement can only be slowed by others.
template <class Measure>
double FastestOnLanes(int lanes, const Measure& measure)
{
    double best = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        best = std::max(best, lanes == 8 ? measure(hn::CappedTag<std::int32_t, 8>())
                                         : measure(hn::ScalableTag<std::int32_t>()));
    }
    return best;
}

// The bound in candidates a second at the given lanes, 0 for the full width. Targets without
// vector registers have none (0).
double CandidatesPerSecond(int lanes)
{
#if HWY_ARCH_X86 && HWY_TARGET != HWY_EMU128 && HWY_TARGET != HWY_SCALAR
    constexpr std::int64_t Iterations = 20'000'000;
    return FastestOnLanes(
        lanes, [](auto d) HWY_ATTR { return PairsPerSecondOn(d, Iterations) * static_cast<double>(hn::Lanes(d)); });
#else
    static_cast<void>(lanes);
    return 0;
#endif
}

// One tile: the rows of left parts from leftRows on, one a row of the tile, and a vector of cells a
// row, whose right parts are at right in each row: each root t from first to last reads its row
// vector of right parts once for all the tile's rows, and each row adds its left part, broadcast:
// two operations a candidate vector. The rows' minima, an array indexed by the pack's constants
// only, stay in registers, which they do in a function of its own, not inlined into its callers.
template <class D, std::size_t... Row>
HWY_NOINLINE void ScanTileAlongRows(D d, const std::int32_t* leftRows, const std::int32_t* right, std::int32_t first,
                                    std::int32_t last, hn::Vec<D>& sink, std::index_sequence<Row...>)
{
    hn::Vec<D> best[sizeof...(Row)] = {((void)Row, hn::Set(d, std::numeric_limits<std::int32_t>::max()))...};
    for (std::int32_t t = first; t <= last; ++t) {
        const auto rightParts = hn::Load(d, right + static_cast<std::size_t>(t) * RowStride);
        const std::int32_t* const left = leftRows + t - 1;
        ((best[Row] = hn::Min(best[Row], hn::Add(hn::Set(d, left[Row * RowStride]), rightParts))), ...);
    }
    ((sink = hn::Xor(sink, best[Row])), ...);
}

// Candidates a second of a scan along rows over a size's copies of shifted costs: every tile of
// Rows rows and a vector of cells, column panels taken bottom up so that the tiles of a panel read
// its right parts again, each tile with the roots that read only cells outside it. What an order
// of the pass along rows could reach, the candidates inside the tiles and the writing left out.
// 0 where the bound has none.
double RowScanCandidatesPerSecond(int lanes, const std::int32_t* left, const std::int32_t* right, std::int32_t size)
{
#if HWY_ARCH_X86 && HWY_TARGET != HWY_EMU128 && HWY_TARGET != HWY_SCALAR
    // As many rows as leave registers for the right parts: 32 vector registers from AVX-512 on.
    constexpr int Rows = HWY_TARGET <= HWY_AVX3 ? 16 : 8;
    return FastestOnLanes(lanes, [&](auto d) HWY_ATTR {
        const auto width = static_cast<std::int32_t>(hn::Lanes(d));
        std::int64_t candidates = 0;
        auto sink = hn::Zero(d);
        const auto start = std::chrono::steady_clock::now();
        for (std::int32_t column = 0; column + width <= size + 1; column += width) {
            for (std::int32_t top = column / Rows * Rows - Rows; top >= 0; top -= Rows) {
                ScanTileAlongRows(d, left + static_cast<std::size_t>(top) * RowStride, right + column, top + Rows,
                                  column, sink, std::make_index_sequence<Rows>());
                candidates += std::int64_t{Rows} * width * (column - top - Rows + 1);
            }
        }
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        asm volatile("" : : "v"(sink.raw));
        return static_cast<double>(candidates) / seconds.count();
    });
#else
    static_cast<void>(lanes);
    static_cast<void>(left);
    static_cast<void>(right);
    static_cast<void>(size);
    return 0;
#endif
}

} // namespace HWY_NAMESPACE
} // namespace obst::bench
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "CostPassControl.h"
#include "Experiment.h"
#include "Machine.h"
#include "OptimalTree.h"
#include "Stores.h"
#include "WeightGenerator.h"

#include <hwy/aligned_allocator.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstdio>

#include <time.h>

namespace obst::bench {

HWY_EXPORT(CandidatesPerSecond);
HWY_EXPORT(RowScanCandidatesPerSecond);

namespace {

// What measure returns with only the Highway target supported, so that dispatch picks it.
template <class Measure>
double OnTarget(std::int64_t target, const Measure& measure)
{
    hwy::SetSupportedTargetsForTest(target);
    const double result = measure();
    hwy::SetSupportedTargetsForTest(0);
    return result;
}

// The bound of a Highway target at a number of lanes (0: its full width).
double BoundOf(std::int64_t target, int lanes)
{
    return OnTarget(target, [&] { return HWY_DYNAMIC_DISPATCH(CandidatesPerSecond)(lanes); });
}

// A size's costs shifted into packed candidates as the packed pass makes them, ten bits for the
// root, as a scan along rows would read them: left parts C << 10, right parts with their root
// added. The values are random: the rate does not depend on them.
struct RowCopies {
    hwy::AlignedFreeUniquePtr<std::int32_t[]> Left = hwy::AllocateAligned<std::int32_t>(TableExtent * RowStride);
    hwy::AlignedFreeUniquePtr<std::int32_t[]> Right = hwy::AllocateAligned<std::int32_t>(TableExtent * RowStride);

    RowCopies()
    {
        std::uint32_t state = 1;
        for (std::size_t row = 0; row < TableExtent; ++row) {
            for (std::size_t column = 0; column < RowStride; ++column) {
                state = state * 1664525u + 1013904223u;
                const auto cost = static_cast<std::int32_t>((state >> 8) % 1'000'001u);
                Left[row * RowStride + column] = cost << 10;
                Right[row * RowStride + column] = (cost << 10) + static_cast<std::int32_t>(row);
            }
        }
    }
};

// Candidates a second of the scan along rows of a Highway target at a number of lanes.
double RowScanOf(std::int64_t target, int lanes, const RowCopies& copies)
{
    return OnTarget(target, [&] {
        return HWY_DYNAMIC_DISPATCH(RowScanCandidatesPerSecond)(lanes, copies.Left.get(), copies.Right.get(),
                                                                LargestSize);
    });
}

// The processor time of the calling thread, which other processes' turns on the core do not
// lengthen.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Candidates a second of the engine on one core at a size, the best of a few, by processor time:
// the weights of a Run's size, then its tables.
double EngineRate(std::int32_t size, const CostPassSettings& settings)
{
    double best = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        WeightGenerator = 1;
        PrepareSize(size, 20);
        std::int32_t bestRoot = 1;
        const double start = ThreadSeconds();
        const std::int32_t steps = ComputeOptimalTree(size, bestRoot, settings);
        best = std::max(best, steps / (ThreadSeconds() - start));
    }
    return best;
}

} // namespace
} // namespace obst::bench

int main()
{
    using namespace obst;
    std::printf("%s\n", support::MachineDescription().c_str());
    std::printf("%-22s | %10s | %14s | %11s | %14s | %11s\n", "", "bound", "size 999,", "bound /", "along rows,",
                "bound /");
    std::printf("%-22s | %10s | %14s | %11s | %14s | %11s\n", "variant", "G cand./s", "one core G/s", "engine",
                "size 999 G/s", "rows");
    const bench::RowCopies copies;
    for (const CostPassVariant variant : SupportedCostPassVariants()) {
        CostPassSettings settings;
        settings.Threads = 1;
        settings.Target = variant.Target;
        settings.VectorBits = variant.VectorBits;
        const double rate = bench::EngineRate(LargestSize, settings);
        const int lanes = variant.VectorBits == 256 ? 8 : 0;
        const double bound = bench::BoundOf(variant.Target, lanes);
        if (bound > 0) {
            const double rows = bench::RowScanOf(variant.Target, lanes, copies);
            std::printf("%-22s | %10.1f | %14.1f | %10.2fx | %14.1f | %10.2fx\n", CostPassVariantName(variant).c_str(),
                        bound / 1e9, rate / 1e9, bound / rate, rows / 1e9, bound / rows);
        } else {
            std::printf("%-22s | %10s | %14.1f | %11s | %14s | %11s\n", CostPassVariantName(variant).c_str(), "-",
                        rate / 1e9, "-", "-", "-");
        }
    }
    return 0;
}
#endif
