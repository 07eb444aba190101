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

// Rows computed together, so that the rows and columns one wave reads serve the next from cache
// (three pairs of rows in the packed pass). Measured: 4 to 12 perform alike here.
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
    // Front to back, so that the column, read from memory, streams.
    V best0 = keysAt(0);
    V best1 = best0;
    std::int32_t offset = lanes;
    for (; offset + 2 * lanes <= count; offset += 2 * lanes) {
        best0 = hn::Min(best0, keysAt(offset));
        best1 = hn::Min(best1, keysAt(offset + lanes));
    }
    if (offset + lanes <= count) {
        best0 = hn::Min(best0, keysAt(offset));
        offset += lanes;
    }
    if (offset < count) {
        best1 = hn::Min(best1, keysAt(count - lanes));
    }
    return hn::GetLane(hn::MinOfLanes(d, hn::Min(best0, best1)));
}

// The smallest keys of the four cells two rows and two columns span, over the candidates they
// share: each vector of a row and of a column serves two cells. Count >= Lanes(d).
using TileKeys = std::array<std::int32_t, 4>;

template <class D>
HWY_INLINE TileKeys SmallestTileKeysIn(D d, const std::int32_t* HWY_RESTRICT lowerRow,
                                       const std::int32_t* HWY_RESTRICT upperRow,
                                       const std::int32_t* HWY_RESTRICT leftColumn,
                                       const std::int32_t* HWY_RESTRICT rightColumn, std::int32_t count)
{
    using V = hn::Vec<D>;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
    V lowerLeft, lowerRight, upperLeft, upperRight;
    const auto keep = [&](std::int32_t offset, bool first) {
        const V lower = hn::LoadU(d, lowerRow + offset);
        const V upper = hn::LoadU(d, upperRow + offset);
        const V left = hn::LoadU(d, leftColumn + offset);
        const V right = hn::LoadU(d, rightColumn + offset);
        if (first) {
            lowerLeft = hn::Add(lower, left);
            lowerRight = hn::Add(lower, right);
            upperLeft = hn::Add(upper, left);
            upperRight = hn::Add(upper, right);
        } else {
            lowerLeft = hn::Min(lowerLeft, hn::Add(lower, left));
            lowerRight = hn::Min(lowerRight, hn::Add(lower, right));
            upperLeft = hn::Min(upperLeft, hn::Add(upper, left));
            upperRight = hn::Min(upperRight, hn::Add(upper, right));
        }
    };
    // Front to back, so that the column, read from memory, streams.
    keep(0, true);
    std::int32_t offset = lanes;
    for (; offset + lanes <= count; offset += lanes) {
        keep(offset, false);
    }
    if (offset < count) {
        keep(count - lanes, false);
    }
    return {hn::GetLane(hn::MinOfLanes(d, lowerLeft)), hn::GetLane(hn::MinOfLanes(d, lowerRight)),
            hn::GetLane(hn::MinOfLanes(d, upperLeft)), hn::GetLane(hn::MinOfLanes(d, upperRight))};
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

// What both passes write for a cell, and what they count.
class CellRecorder {
public:
    explicit CellRecorder(std::int32_t* costColumns) : costColumns_(costColumns) {}

    std::int32_t* Column(std::int32_t j) const { return costColumns_ + ColumnStart(j); }

    // W(k, j) from W(k, j - 1): each of the cell's gaps weighs as much as the gap at the row's
    // start. A row's cells come left to right in both passes.
    static std::int32_t Weigh(std::int32_t k, std::int32_t j)
    {
        WeightTable[k][j] = WrapAdd(WrapAdd(WeightTable[k][j - 1], KeyWeights[j]), GapWeights[k]);
        return WeightTable[k][j];
    }

    // Stores the cell's cost and, below the ceiling, its root; returns the cost stored.
    std::int32_t Record(std::int32_t k, std::int32_t j, std::int32_t candidates, std::int32_t cost, std::int32_t root)
    {
        stepCount_ += candidates;
        if (cost < CostCeiling) {
            RootTable[k][j] = root;
            // Whole names: past a name's length its slot holds blanks, as a reset cell does.
            RootNameTable[k][j] = KeyNames[root];
        } else {
            cost = CostCeiling;
            reachedCeiling_ = true;
        }
        CostTable[k][j] = cost;
        return cost;
    }

    CostPassResult Result() const { return {stepCount_, reachedCeiling_}; }

private:
    std::int32_t* costColumns_;
    std::int32_t stepCount_ = 0;
    bool reachedCeiling_ = false;
};

// Costs may wrap: cells one by one, each reading its row in the cost table and its column in
// the column copy, both plain costs. Rows go bottom-up in blocks; within a block the cells go
// wave by wave: wave c holds the cells (lastRow - i, c - i), all of one length and independent
// of each other, so their scans overlap in the processor, and each wave reads from the cache
// the rows and columns the one before it read.
CostPassResult FillExactCosts(std::int32_t size, std::int32_t* costColumns)
{
    CellRecorder recorder(costColumns);
    for (std::int32_t j = 0; j <= size; ++j) {
        recorder.Column(j)[j] = 0;
    }
    for (std::int32_t lastRow = size - 1; lastRow >= 0; lastRow -= RowsPerBlock) {
        const std::int32_t blockHeight = std::min(RowsPerBlock, lastRow + 1);
        for (std::int32_t wave = lastRow + 1; wave <= size + blockHeight - 1; ++wave) {
            for (std::int32_t i = std::max(0, wave - size); i < blockHeight; ++i) {
                const std::int32_t k = lastRow - i;
                const std::int32_t j = wave - i;
                const std::int32_t weight = CellRecorder::Weigh(k, j);
                const std::int32_t* left = CostTable[k].data() + k;
                const std::int32_t* right = recorder.Column(j) + k + 1;
                const std::int32_t count = j - k;
                const CandidateMinimum best = ScanInWidestVector(
                    count, [&](auto d) { return ScanCandidatesIn(d, left, right, count, weight); },
                    [&] { return ScanCandidatesScalar(left, right, count, weight); });
                recorder.Column(j)[k] = recorder.Record(k, j, count, best.Cost, k + 1 + best.Offset);
            }
        }
    }
    return recorder.Result();
}

// No sum can wrap: keys. A cell's row comes from the block's rows as keys (cost << RootBits),
// its column from the column copy as keys with the row packed in, and the smallest key of the
// cell's candidates holds its cost less its weight and its first cheapest root.
class PackedCells {
public:
    PackedCells(CellRecorder& recorder, BlockRowKeys& rowKeys, std::int32_t lastRow)
        : recorder_(recorder), rowKeys_(rowKeys), lastRow_(lastRow)
    {
    }

    std::int32_t* Row(std::int32_t k) const { return rowKeys_[lastRow_ - k].data(); }

    void StartRow(std::int32_t k) const { Row(k)[k] = 0; }

    // Finishes cell (k, j) from the smallest key of its candidates.
    void Record(std::int32_t k, std::int32_t j, std::int32_t key) const
    {
        const std::int32_t cost =
            recorder_.Record(k, j, j - k, (key >> RootBits) + CellRecorder::Weigh(k, j), key & RootMask);
        Row(k)[j] = cost << RootBits;
        recorder_.Column(j)[k] = (cost << RootBits) | k;
    }

    // Cell (k, j) alone.
    void Scan(std::int32_t k, std::int32_t j) const
    {
        const std::int32_t* left = Row(k) + k;
        const std::int32_t* right = recorder_.Column(j) + k + 1;
        const std::int32_t count = j - k;
        Record(k, j, ScanInWidestVector(
                         count, [&](auto d) { return SmallestKeyIn(d, left, right, count); },
                         [&] { return SmallestKeyScalar(left, right, count); }));
    }

    // The cells of rows lower and lower - 1 in columns j and j + 1 (j + 1 <= size). They share the
    // candidates lower + 1 ... j; the rest each takes on its own, in the order they depend on
    // each other: a candidate of a cell may be a cell of the tile finished before it.
    void ScanTile(std::int32_t lower, std::int32_t j) const
    {
        const std::int32_t upper = lower - 1;
        const std::int32_t* lowerRow = Row(lower) + lower;
        const std::int32_t* upperRow = Row(upper) + lower;
        std::int32_t* left = recorder_.Column(j);
        std::int32_t* right = recorder_.Column(j + 1);
        const std::int32_t count = j - lower;
        const TileKeys shared = ScanInWidestVector(
            count,
            [&](auto d) { return SmallestTileKeysIn(d, lowerRow, upperRow, left + lower + 1, right + lower + 1, count); },
            [&] {
                return TileKeys{SmallestKeyScalar(lowerRow, left + lower + 1, count),
                                SmallestKeyScalar(lowerRow, right + lower + 1, count),
                                SmallestKeyScalar(upperRow, left + lower + 1, count),
                                SmallestKeyScalar(upperRow, right + lower + 1, count)};
            });
        Record(lower, j, shared[0]);
        Record(lower, j + 1, std::min(shared[1], Row(lower)[j] + right[j + 1]));
        Record(upper, j, std::min(shared[2], Row(upper)[upper] + left[lower]));
        Record(upper, j + 1,
               std::min({shared[3], Row(upper)[upper] + right[lower], Row(upper)[j] + right[j + 1]}));
    }

private:
    CellRecorder& recorder_;
    BlockRowKeys& rowKeys_;
    std::int32_t lastRow_;
};

// Rows go bottom-up in blocks of pairs of rows, and each pair takes its cells in tiles of two
// columns, left to right. A tile needs the tile of the pair below it two columns to its left, so
// the pairs of a block go wave by wave, each a tile behind the pair below: the columns one pair
// reads, the next reads from the cache.
CostPassResult FillPackedCosts(std::int32_t size, std::int32_t* costColumns, BlockRowKeys& rowKeys)
{
    CellRecorder recorder(costColumns);
    for (std::int32_t j = 0; j <= size; ++j) {
        recorder.Column(j)[j] = j; // a diagonal cell costs 0
    }
    for (std::int32_t lastRow = size - 1; lastRow >= 0; lastRow -= RowsPerBlock) {
        const PackedCells cells(recorder, rowKeys, lastRow);
        const std::int32_t blockHeight = std::min(RowsPerBlock, lastRow + 1);
        const std::int32_t pairs = blockHeight / 2;
        for (std::int32_t k = lastRow - blockHeight + 1; k <= lastRow; ++k) {
            cells.StartRow(k);
        }
        for (std::int32_t pair = 0; pair < pairs; ++pair) {
            // The upper row's first cell has one candidate, the lower row's diagonal.
            const std::int32_t lower = lastRow - 2 * pair;
            cells.Scan(lower - 1, lower);
        }
        // Pair p's tile t covers the columns lower + 1 + 2t and lower + 2 + 2t.
        const std::int32_t tilesOfLowestPair = (size - lastRow + 1) / 2;
        for (std::int32_t wave = 0; wave < tilesOfLowestPair + 2 * (pairs - 1); ++wave) {
            for (std::int32_t pair = 0; pair < pairs; ++pair) {
                const std::int32_t lower = lastRow - 2 * pair;
                const std::int32_t j = lower + 1 + 2 * (wave - pair);
                if (j <= lower || j > size) {
                    continue;
                }
                if (j + 1 <= size) {
                    cells.ScanTile(lower, j);
                } else {
                    cells.Scan(lower, j);
                    cells.Scan(lower - 1, j);
                }
            }
        }
        if (blockHeight % 2 != 0) {
            // The block's top row, left over from the pairs: only the last block has one.
            const std::int32_t top = lastRow - blockHeight + 1;
            for (std::int32_t j = top + 1; j <= size; ++j) {
                cells.Scan(top, j);
            }
        }
    }
    return recorder.Result();
}

CostPassResult FillCostsFor(std::int32_t size, bool packedKeys, std::int32_t* costColumns, BlockRowKeys* blockRows)
{
    return packedKeys ? FillPackedCosts(size, costColumns, *blockRows) : FillExactCosts(size, costColumns);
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
