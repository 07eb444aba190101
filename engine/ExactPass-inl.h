// The exact pass: costs that may wrap around, cell by cell; compiled once per instruction set,
// with its scalar twin beside it.

#if defined(OBST_ENGINE_EXACT_PASS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OBST_ENGINE_EXACT_PASS_INL_H_
#undef OBST_ENGINE_EXACT_PASS_INL_H_
#else
#define OBST_ENGINE_EXACT_PASS_INL_H_
#endif

#include "CostPassShared.h"
#include "WrapArithmetic.h"

#include <hwy/highway.h>

#include <algorithm>
#include <limits>

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// The first smallest candidate cost of a cell and its offset from the first candidate.
struct CandidateMinimum {
    std::int32_t Cost;
    std::int32_t Offset;
};

// The smallest of left[m] + weight + right[m] over 0 <= m < count (count >= 1), summed with
// wrap-around and compared signed, and the first m that reaches it: the scalar twin of the
// vector scan, which uses it for cells shorter than its vectors.
inline CandidateMinimum ScanCandidatesScalar(const std::int32_t* left, const std::int32_t* right, std::int32_t count,
                                             std::int32_t weight)
{
    CandidateMinimum best{WrapAdd(WrapAdd(left[0], weight), right[0]), 0};
    for (std::int32_t offset = 1; offset < count; ++offset) {
        const std::int32_t cost = WrapAdd(WrapAdd(left[offset], weight), right[offset]);
        if (cost < best.Cost) {
            best = {cost, offset};
        }
    }
    return best;
}

// The vector twin of ScanCandidatesScalar, for count >= Lanes(d). Each lane keeps its first
// cheapest offset, so the smallest offset among the cheapest lanes is the first cheapest
// candidate. Two accumulators keep the compare and select chains short.
template <class D>
HWY_INLINE CandidateMinimum ScanCandidatesIn(D d, const std::int32_t* HWY_RESTRICT left,
                                             const std::int32_t* HWY_RESTRICT right, std::int32_t count,
                                             std::int32_t weight)
{
    using V = hn::Vec<D>;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
    const V weights = hn::Set(d, weight);
    const auto costsAt = [&](std::int32_t offset) {
        return hn::Add(hn::Add(hn::LoadU(d, left + offset), weights), hn::LoadU(d, right + offset));
    };
    const auto keepLower = [](V costs, V offsets, V& best, V& bestOffsets) {
        bestOffsets = hn::IfThenElse(hn::Lt(costs, best), offsets, bestOffsets);
        best = hn::Min(best, costs);
    };

    // Vectors may overlap where count is not a multiple of the lanes; seeing a candidate twice
    // changes nothing, as long as each accumulator sees its offsets in ascending order.
    const std::int32_t second = std::min(lanes, count - lanes);
    V offsets0 = hn::Iota(d, 0);
    V offsets1 = hn::Iota(d, second);
    V best0 = costsAt(0);
    V best1 = costsAt(second);
    V bestOffsets0 = offsets0;
    V bestOffsets1 = offsets1;
    const V stride = hn::Set(d, 2 * lanes);
    std::int32_t offset = 2 * lanes;
    for (; offset + 2 * lanes <= count; offset += 2 * lanes) {
        offsets0 = hn::Add(offsets0, stride);
        offsets1 = hn::Add(offsets1, stride);
        keepLower(costsAt(offset), offsets0, best0, bestOffsets0);
        keepLower(costsAt(offset + lanes), offsets1, best1, bestOffsets1);
    }
    if (offset + lanes <= count) {
        keepLower(costsAt(offset), hn::Iota(d, offset), best0, bestOffsets0);
        offset += lanes;
    }
    if (offset < count) {
        const std::int32_t last = count - lanes;
        keepLower(costsAt(last), hn::Iota(d, last), best1, bestOffsets1);
    }

    const auto takeSecond =
        hn::Or(hn::Lt(best1, best0), hn::And(hn::Eq(best1, best0), hn::Lt(bestOffsets1, bestOffsets0)));
    const V best = hn::IfThenElse(takeSecond, best1, best0);
    const V bestOffsets = hn::IfThenElse(takeSecond, bestOffsets1, bestOffsets0);
    const V lowest = hn::MinOfLanes(d, best);
    const V lowestOffsets =
        hn::IfThenElse(hn::Eq(best, lowest), bestOffsets, hn::Set(d, std::numeric_limits<std::int32_t>::max()));
    return {hn::GetLane(lowest), hn::GetLane(hn::MinOfLanes(d, lowestOffsets))};
}

// Short cells take the widest vectors that they fill, the shortest the scalar twin.
template <class Scan, class ScanScalar>
HWY_INLINE auto ScanInWidestVector(std::int32_t count, Scan scan, ScanScalar scanScalar)
{
    const hn::ScalableTag<std::int32_t> full;
    const hn::CappedTag<std::int32_t, 8> eight;
    const hn::CappedTag<std::int32_t, 4> four;
    if (count >= static_cast<std::int32_t>(hn::Lanes(full))) {
        return scan(full);
    }
    if (count >= static_cast<std::int32_t>(hn::Lanes(eight))) {
        return scan(eight);
    }
    if (count >= static_cast<std::int32_t>(hn::Lanes(four))) {
        return scan(four);
    }
    return scanScalar();
}

// Column j of the column copy of the costs starts here and holds rows 0 ... j.
inline std::int32_t ColumnStart(std::int32_t j)
{
    return j * (j + 1) / 2;
}

// Costs may wrap: cells one by one, each reading its row in the cost table and its column in
// the column copy, both plain costs. Rows go bottom-up in blocks; within a block the cells go
// wave by wave: wave c holds the cells (lastRow - i, c - i), all of one length and independent
// of each other, so their scans overlap in the processor, and each wave reads from the cache
// the rows and columns the one before it read.
inline CostPassResult FillExactCosts(std::int32_t size, std::int32_t* costColumns)
{
    const auto column = [costColumns](std::int32_t j) { return costColumns + ColumnStart(j); };
    CellRecorder recorder;
    for (std::int32_t j = 0; j <= size; ++j) {
        column(j)[j] = 0;
    }
    for (std::int32_t lastRow = size - 1; lastRow >= 0; lastRow -= RowsPerBlock) {
        const std::int32_t blockHeight = std::min(RowsPerBlock, lastRow + 1);
        for (std::int32_t wave = lastRow + 1; wave <= size + blockHeight - 1; ++wave) {
            for (std::int32_t i = std::max(0, wave - size); i < blockHeight; ++i) {
                const std::int32_t k = lastRow - i;
                const std::int32_t j = wave - i;
                const std::int32_t weight = WeightTable[k][j];
                const std::int32_t* left = CostTable[k].data() + k;
                const std::int32_t* right = column(j) + k + 1;
                const std::int32_t count = j - k;
                const CandidateMinimum best = ScanInWidestVector(
                    count, [&](auto d) { return ScanCandidatesIn(d, left, right, count, weight); },
                    [&] { return ScanCandidatesScalar(left, right, count, weight); });
                recorder.Count(count);
                column(j)[k] = recorder.Record(k, j, best.Cost, k + 1 + best.Offset);
            }
        }
    }
    return recorder.Result();
}

} // namespace HWY_NAMESPACE
} // namespace obst
HWY_AFTER_NAMESPACE();

#endif
