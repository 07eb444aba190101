// The candidate scans, compiled once per instruction set and dispatched at run time, with their
// scalar twins.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "CandidateScan.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

#include "CandidateScan.h"
#include "OptimalTree.h"
#include "WrapArithmetic.h"

#include <algorithm>
#include <limits>

// Compiled once, whereas the code below is compiled once per instruction set.
#ifndef OBST_CANDIDATE_SCAN_SHARED
#define OBST_CANDIDATE_SCAN_SHARED
namespace obst {

// Rows computed together, so that the rows and columns one wave reads serve the next from cache.
constexpr std::int32_t RowsPerBlock = 6;

// The rows of one block as keys: cost << RootBits.
using BlockRowKeys = std::array<std::array<std::int32_t, TableExtent>, RowsPerBlock>;

} // namespace obst
#endif

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Column j of the packed column copy of the costs starts here and holds rows 0 ... j.
inline std::int32_t ColumnStart(std::int32_t j)
{
    return j * (j + 1) / 2;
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

// The vector twin of SmallestKeyScalar, for count >= Lanes(d): a plain minimum, the keys carry
// the roots, so overlapping vectors need no care.
template <class D>
HWY_INLINE std::int32_t SmallestKeyIn(D d, const std::int32_t* HWY_RESTRICT left,
                                      const std::int32_t* HWY_RESTRICT right, std::int32_t count)
{
    using V = hn::Vec<D>;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
    const auto keysAt = [&](std::int32_t offset) {
        return hn::Add(hn::LoadU(d, left + offset), hn::LoadU(d, right + offset));
    };
    V best0 = keysAt(0);
    V best1 = keysAt(count - lanes);
    std::int32_t offset = lanes;
    for (; offset + 2 * lanes <= count; offset += 2 * lanes) {
        best0 = hn::Min(best0, keysAt(offset));
        best1 = hn::Min(best1, keysAt(offset + lanes));
    }
    if (offset + lanes <= count) {
        best0 = hn::Min(best0, keysAt(offset));
    }
    return hn::GetLane(hn::MinOfLanes(d, hn::Min(best0, best1)));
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

// A cell's cheapest candidate, as the pass needs it.
struct CellBest {
    std::int32_t Cost;
    std::int32_t Root;
};

// Costs may wrap: a cell reads plain costs, its row from the cost table itself.
class ExactScan {
public:
    explicit ExactScan(const SquareTable<std::int32_t>& costs) : costs_(costs) {}

    const std::int32_t* Row(std::int32_t /*slot*/, std::int32_t k) const { return costs_[k].data(); }
    void StartRow(std::int32_t /*slot*/, std::int32_t /*k*/) {}
    void Record(std::int32_t /*slot*/, std::int32_t /*j*/, std::int32_t /*cost*/) {}
    static std::int32_t ColumnEntry(std::int32_t cost, std::int32_t /*row*/) { return cost; }

    static CellBest Scan(const std::int32_t* left, const std::int32_t* right, std::int32_t count, std::int32_t weight,
                         std::int32_t firstRoot)
    {
        const CandidateMinimum best = ScanInWidestVector(
            count, [&](auto d) { return ScanCandidatesIn(d, left, right, count, weight); },
            [&] { return ScanCandidatesScalar(left, right, count, weight); });
        return {best.Cost, firstRoot + best.Offset};
    }

private:
    const SquareTable<std::int32_t>& costs_;
};

// No sum can wrap: a cell reads keys, its row from the block's shifted rows and its column with
// the row of every cost packed in.
class PackedScan {
public:
    explicit PackedScan(BlockRowKeys& rows) : rows_(rows) {}

    const std::int32_t* Row(std::int32_t slot, std::int32_t /*k*/) const { return rows_[slot].data(); }
    void StartRow(std::int32_t slot, std::int32_t k) { rows_[slot][k] = 0; }
    void Record(std::int32_t slot, std::int32_t j, std::int32_t cost) { rows_[slot][j] = cost << RootBits; }
    static std::int32_t ColumnEntry(std::int32_t cost, std::int32_t row) { return (cost << RootBits) | row; }

    static CellBest Scan(const std::int32_t* left, const std::int32_t* right, std::int32_t count, std::int32_t weight,
                         std::int32_t /*firstRoot*/)
    {
        const std::int32_t key = ScanInWidestVector(
            count, [&](auto d) { return SmallestKeyIn(d, left, right, count); },
            [&] { return SmallestKeyScalar(left, right, count); });
        return {(key >> RootBits) + weight, key & RootMask};
    }

private:
    BlockRowKeys& rows_;
};

template <class CellScan>
CostPassResult FillCostsWith(CellScan scan, std::int32_t size, std::int32_t* costColumns)
{
    for (std::int32_t j = 0; j <= size; ++j) {
        costColumns[ColumnStart(j) + j] = CellScan::ColumnEntry(0, j);
    }

    // Rows bottom-up in blocks. A cell reads its row to its left and its column below it, so
    // within a block the cells go wave by wave: wave c holds the cells (lastRow - i, c - i), all
    // of one length and independent of each other, so their scans overlap in the processor.
    // Each row's cells come left to right, so its weights accumulate along the way.
    std::int32_t stepCount = 0;
    bool reachedCeiling = false;
    std::array<std::int32_t, RowsPerBlock> rowWeights{};
    for (std::int32_t lastRow = size - 1; lastRow >= 0; lastRow -= RowsPerBlock) {
        const std::int32_t blockHeight = std::min(RowsPerBlock, lastRow + 1);
        for (std::int32_t i = 0; i < blockHeight; ++i) {
            scan.StartRow(i, lastRow - i);
            rowWeights[i] = WeightTable[lastRow - i][lastRow - i];
        }
        for (std::int32_t wave = lastRow + 1; wave <= size + blockHeight - 1; ++wave) {
            for (std::int32_t i = std::max(0, wave - size); i < blockHeight; ++i) {
                const std::int32_t k = lastRow - i;
                const std::int32_t j = wave - i;
                // Each of the cell's gaps weighs as much as the gap at the row's start.
                rowWeights[i] = WrapAdd(WrapAdd(rowWeights[i], KeyWeights[j]), GapWeights[k]);
                WeightTable[k][j] = rowWeights[i];

                std::int32_t* column = costColumns + ColumnStart(j);
                const CellBest best = scan.Scan(scan.Row(i, k) + k, column + k + 1, j - k, rowWeights[i], k + 1);
                stepCount += j - k;
                std::int32_t cost = CostCeiling;
                if (best.Cost < CostCeiling) {
                    cost = best.Cost;
                    RootTable[k][j] = best.Root;
                    // Whole names: past a name's length its slot holds blanks, as a reset cell does.
                    RootNameTable[k][j] = KeyNames[best.Root];
                } else {
                    reachedCeiling = true;
                }
                CostTable[k][j] = cost;
                scan.Record(i, j, cost);
                column[k] = CellScan::ColumnEntry(cost, k);
            }
        }
    }
    return {stepCount, reachedCeiling};
}

CostPassResult FillCostsFor(std::int32_t size, bool packedKeys, std::int32_t* costColumns, BlockRowKeys* blockRows)
{
    return packedKeys ? FillCostsWith(PackedScan(*blockRows), size, costColumns)
                      : FillCostsWith(ExactScan(CostTable), size, costColumns);
}

const char* TargetName()
{
    return hwy::TargetName(HWY_TARGET);
}

} // namespace HWY_NAMESPACE
} // namespace obst
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace obst {

namespace {

// The costs again, column by column, packed: a scan reads a column as contiguously as a row.
std::array<std::int32_t, TableExtent*(TableExtent + 1) / 2> CostColumns{};
BlockRowKeys BlockRows{};

} // namespace

HWY_EXPORT(FillCostsFor);
HWY_EXPORT(TargetName);

CandidateMinimum ScanCandidatesScalar(const std::int32_t* left, const std::int32_t* right, std::int32_t count,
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

std::int32_t SmallestKeyScalar(const std::int32_t* left, const std::int32_t* right, std::int32_t count)
{
    std::int32_t best = left[0] + right[0];
    for (std::int32_t offset = 1; offset < count; ++offset) {
        best = std::min(best, left[offset] + right[offset]);
    }
    return best;
}

CostPassResult FillCosts(std::int32_t size, bool packedKeys)
{
    return HWY_DYNAMIC_DISPATCH(FillCostsFor)(size, packedKeys, CostColumns.data(), &BlockRows);
}

const char* CandidateScanTarget()
{
    return HWY_DYNAMIC_DISPATCH(TargetName)();
}

} // namespace obst
#endif
