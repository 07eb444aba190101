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
#include <cstring>
#include <limits>

// Compiled once, whereas the code below is compiled once per instruction set.
#ifndef OBST_CANDIDATE_SCAN_SHARED
#define OBST_CANDIDATE_SCAN_SHARED
namespace obst {

// Rows computed together, so that the rows and columns one wave reads serve the next from cache.
// Measured: 4 to 12 perform alike here.
constexpr std::int32_t RowsPerBlock = 6;

// Lengths computed together by the key pass: each vector of a shorter diagonal serves them all.
// Measured: 8 fastest, 6, 7 and 16 slower.
constexpr std::int32_t LengthsPerGroup = 8;

// The lambdas that unroll the key pass's loops: compiled for the target and always inlined, so
// that the arrays they index stay in registers.
#define OBST_UNROLLED_LAMBDA HWY_ATTR __attribute__((always_inline))

// Room for two vectors past the last cell, of the widest instruction set compiled (AVX-512).
constexpr std::size_t LargestVectorBytes = 64;
constexpr std::size_t VectorPadding = 2 * LargestVectorBytes / sizeof(std::int32_t);

// Diagonal d of the key pass's copy holds C(k, k + d) << RootBits at k, 0 <= k <= LargestSize - d,
// from DiagonalStarts[d] on. Each starts on a cache line, so that a vector of cells from a
// multiple of its lanes reads one line.
constexpr std::int32_t CacheLineCells = 64 / sizeof(std::int32_t);
constexpr std::array<std::int32_t, TableExtent + 1> DiagonalStarts = [] {
    std::array<std::int32_t, TableExtent + 1> starts{};
    for (std::int32_t d = 1; d <= std::int32_t{TableExtent}; ++d) {
        const std::int32_t end = starts[d - 1] + std::int32_t{TableExtent} - (d - 1);
        starts[d] = (end + CacheLineCells - 1) / CacheLineCells * CacheLineCells;
    }
    return starts;
}();

// The costs again, laid out for the pass that runs, with room for two vectors past the end:
// column by column for the exact pass, diagonal by diagonal as keys for the key pass.
using CostCopy = std::array<std::int32_t, DiagonalStarts.back() + VectorPadding>;
static_assert(DiagonalStarts.back() >= TableExtent * (TableExtent + 1) / 2, "the copy holds the column layout too");

// What the passes keep besides the copy of the costs: the weighing of the rows (both passes),
// the rest for the key pass.
struct KeyScratch {
    // The names and weights of the size, with room to read past the last.
    std::array<TNodeName, TableExtent + 1> PaddedKeyNames;
    std::array<std::int32_t, TableExtent + 2 * VectorPadding> PaddedKeyWeights;
    std::array<std::int32_t, TableExtent + VectorPadding> PaddedGapWeights;
    // At j, the sum of a vector's worth of key weights after j.
    std::array<std::int32_t, TableExtent + VectorPadding> KeySpans;
    // W(k, k + length) of the latest length.
    std::array<std::int32_t, TableExtent + VectorPadding> DiagonalWeights;
    // Per length of a group: the smallest keys over the candidates the group shares, then the
    // finished cells until they go to the tables row by row.
    using GroupDiagonals = std::array<std::array<std::int32_t, TableExtent + VectorPadding>, LengthsPerGroup>;
    GroupDiagonals SharedKeys;
    GroupDiagonals CellCosts;
    GroupDiagonals CellRoots;
};

} // namespace obst
#endif

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

static_assert(HWY_MAX_BYTES <= LargestVectorBytes, "the padding holds two vectors");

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

// What the passes count and whether a cell reached the ceiling; what the exact pass writes.
class CellRecorder {
public:
    void Count(std::int32_t candidates) { stepCount_ += candidates; }
    void NoteCeilingReached() { reachedCeiling_ = true; }

    // Stores the cell's cost, CostCeiling at most, and below the ceiling its root; a cell at the
    // ceiling gets the carried root later. Returns the cost stored.
    std::int32_t Record(std::int32_t k, std::int32_t j, std::int32_t cost, std::int32_t root)
    {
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
    std::int32_t stepCount_ = 0;
    bool reachedCeiling_ = false;
};

// The weight table row by row, a vector at a time: W(k, j) = W(k, j - 1) + KeyWeights[j] +
// GapWeights[k], so a vector follows from the one before it by the key weights it spans and a
// vector's worth of the row's gap weight.
template <class D>
void WeighRows(D d, std::int32_t size, KeyScratch& scratch)
{
    using V = hn::Vec<D>;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
    std::copy(KeyWeights.All().begin(), KeyWeights.All().end(), scratch.PaddedKeyWeights.begin() + 1);
    const std::int32_t* keyWeights = scratch.PaddedKeyWeights.data();
    std::int32_t* spans = scratch.KeySpans.data();
    for (std::int32_t j = 0; j <= size; ++j) {
        spans[j] = 0;
        for (std::int32_t key = j + 1; key <= j + lanes; ++key) {
            spans[j] = WrapAdd(spans[j], keyWeights[key]);
        }
    }
    HWY_ALIGN std::int32_t firstWeights[hn::MaxLanes(D())];
    for (std::int32_t k = 0; k < size; ++k) {
        std::int32_t* row = WeightTable[k].data();
        const std::int32_t gap = GapWeights[k];
        std::int32_t weight = gap;
        for (std::int32_t lane = 0; lane < lanes; ++lane) {
            weight = WrapAdd(WrapAdd(weight, keyWeights[k + 1 + lane]), gap);
            firstWeights[lane] = weight;
        }
        const V gaps = hn::Set(d, WrapMultiply(lanes, gap));
        V weights = hn::Load(d, firstWeights);
        std::int32_t j = k + 1;
        for (; j + lanes <= size + 1; j += lanes) {
            hn::StoreU(weights, d, row + j);
            weights = hn::Add(hn::Add(weights, hn::LoadU(d, spans + j)), gaps);
        }
        if (j <= size) {
            hn::BlendedStore(weights, hn::FirstN(d, static_cast<std::size_t>(size + 1 - j)), d, row + j);
        }
    }
}

// Costs may wrap: cells one by one, each reading its row in the cost table and its column in
// the column copy, both plain costs. Rows go bottom-up in blocks; within a block the cells go
// wave by wave: wave c holds the cells (lastRow - i, c - i), all of one length and independent
// of each other, so their scans overlap in the processor, and each wave reads from the cache
// the rows and columns the one before it read.
CostPassResult FillExactCosts(std::int32_t size, std::int32_t* costColumns)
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

// No sum can wrap: keys, length by length, each a vector of cells (k, k + length) for
// consecutive k at a time. Candidate m = t - k of such a cell is the key
// ((C(k, k + m - 1) + C(k + m, k + length)) << RootBits) + m, whose parts lie on diagonals
// m - 1 and length - m, both read along k; the smallest key holds the cell's cost less its
// weight and its first cheapest root. Lanes past the last cell of a length compute keys of no
// cell, from reads that stay inside the padded copies, and are never recorded.
template <class D>
class KeyDiagonals {
public:
    using V = hn::Vec<D>;

    KeyDiagonals(D d, std::int32_t size, std::int32_t* keys, KeyScratch& scratch)
        : d_(d), size_(size), keys_(keys), scratch_(scratch)
    {
    }

    CostPassResult Fill()
    {
        std::copy(KeyNames.All().begin(), KeyNames.All().end(), scratch_.PaddedKeyNames.begin() + 1);
        std::copy(GapWeights.All().begin(), GapWeights.All().end(), scratch_.PaddedGapWeights.begin());
        std::copy(GapWeights.All().begin(), GapWeights.All().end(), scratch_.DiagonalWeights.begin());
        std::fill_n(Diagonal(0), size_ + 1, 0);
        // A group needs as many candidates as it has lengths; the lengths before the first
        // group and after the last go alone.
        for (std::int32_t first = 1; first <= size_;) {
            const std::int32_t lengths =
                first >= LengthsPerGroup && first + LengthsPerGroup - 1 <= size_ ? LengthsPerGroup : 1;
            if (lengths == LengthsPerGroup) {
                ScanShared<LengthsPerGroup>(first);
            } else {
                ScanShared<1>(first);
            }
            // The candidates the group's lengths do not share need the lengths before them.
            for (std::int32_t length = first; length < first + lengths; ++length) {
                Finish(length, first);
            }
            Record(first, lengths);
            first += lengths;
        }
        return recorder_.Result();
    }

private:
    std::int32_t* Diagonal(std::int32_t d) const { return keys_ + DiagonalStarts[d]; }

    // Candidate m of the cells (k, k + length) from k onwards.
    V Candidate(std::int32_t k, std::int32_t length, std::int32_t m) const
    {
        return hn::Add(hn::Add(hn::LoadU(d_, Diagonal(m - 1) + k), hn::Set(d_, m)),
                       hn::LoadU(d_, Diagonal(length - m) + k + m));
    }

    // Lanes Shift ... Shift + Lanes - 1 of low and high, two vectors read one after the other
    // from p: shifted across the pair where the instruction set can, read again elsewhere.
    template <std::int32_t Shift>
    V LanesFrom(V low, [[maybe_unused]] V high, [[maybe_unused]] const std::int32_t* p) const
    {
        if constexpr (Shift == 0) {
            return low;
        } else {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
            return V{_mm512_alignr_epi32(high.raw, low.raw, Shift)};
#else
            return hn::LoadU(d_, p + Shift);
#endif
        }
    }

    // The smallest keys of lengths first + extra, 0 <= extra < Lengths, over the candidates
    // that read only diagonals shorter than first: m = extra + 1 ... first.
    template <std::int32_t Lengths>
    void ScanShared(std::int32_t first)
    {
        const auto lanes = static_cast<std::int32_t>(hn::Lanes(d_));
        for (std::int32_t k = 0; k <= size_ - first; k += lanes) {
            V best[Lengths];
            V low[Lengths];
            V high[Lengths];
            const std::int32_t* read[Lengths];
            for (V& keys : best) {
                keys = hn::Set(d_, std::numeric_limits<std::int32_t>::max());
            }
            // Candidate m of length first + extra reads diagonal first + extra - m from k + m
            // on: the diagonal that candidate m - extra of length first read, extra lanes
            // further. The two vectors read for each of the last Lengths candidates stay in
            // registers, candidate m's in slot (m - 1) % Lengths; slots and extras are constants
            // (the lambdas unroll the loops), so that the arrays live in registers.
            const auto take = [&]<std::int32_t Slot>(std::integral_constant<std::int32_t, Slot>, std::int32_t m,
                                                     bool firstCandidates) OBST_UNROLLED_LAMBDA {
                const V left = hn::Add(hn::LoadU(d_, Diagonal(m - 1) + k), hn::Set(d_, m));
                read[Slot] = Diagonal(first - m) + k + m;
                low[Slot] = hn::LoadU(d_, read[Slot]);
                high[Slot] = hn::LoadU(d_, read[Slot] + lanes);
                [&]<std::int32_t... Extra>(std::integer_sequence<std::int32_t, Extra...>) OBST_UNROLLED_LAMBDA {
                    const auto keep = [&]<std::int32_t E>(std::integral_constant<std::int32_t, E>) OBST_UNROLLED_LAMBDA {
                        // Among the first candidates only the lengths that have them.
                        if (firstCandidates && E > Slot) {
                            return;
                        }
                        constexpr std::int32_t from = (Slot - E + Lengths) % Lengths;
                        best[E] = hn::Min(best[E], hn::Add(left, LanesFrom<E>(low[from], high[from], read[from])));
                    };
                    (keep(std::integral_constant<std::int32_t, Extra>()), ...);
                }(std::make_integer_sequence<std::int32_t, Lengths>());
            };
            // Candidates m ... m + count - 1, count <= Lengths, m - 1 a multiple of Lengths.
            const auto takeBlock = [&](std::int32_t m, std::int32_t count, bool firstCandidates) OBST_UNROLLED_LAMBDA {
                [&]<std::int32_t... Slot>(std::integer_sequence<std::int32_t, Slot...>) OBST_UNROLLED_LAMBDA {
                    ((Slot < count ? take(std::integral_constant<std::int32_t, Slot>(), m + Slot, firstCandidates)
                                   : void()),
                     ...);
                }(std::make_integer_sequence<std::int32_t, Lengths>());
            };
            takeBlock(1, Lengths, true);
            std::int32_t m = 1 + Lengths;
            for (; m + Lengths - 1 <= first; m += Lengths) {
                takeBlock(m, Lengths, false);
            }
            if (m <= first) {
                takeBlock(m, first + 1 - m, false);
            }
            for (std::int32_t extra = 0; extra < Lengths; ++extra) {
                hn::StoreU(best[extra], d_, scratch_.SharedKeys[extra].data() + k);
            }
        }
    }

    // Adds the candidates that read diagonals first ... length - 1, m = 1 ... length - first and
    // m = first + 1 ... length, to the shared keys of length, then records its cells and its
    // diagonal. Cells at the ceiling get a root and a name too, which the carried root replaces.
    void Finish(std::int32_t length, std::int32_t first)
    {
        const auto lanes = static_cast<std::int32_t>(hn::Lanes(d_));
        const std::int32_t size = size_;
        const std::int32_t* shared = scratch_.SharedKeys[length - first].data();
        std::int32_t* weights = scratch_.DiagonalWeights.data();
        const V ceiling = hn::Set(d_, CostCeiling);
        recorder_.Count((size + 1 - length) * length);
        for (std::int32_t k = 0; k <= size - length; k += lanes) {
            V best = hn::LoadU(d_, shared + k);
            for (std::int32_t m = 1; m <= length - first; ++m) {
                best = hn::Min(best, Candidate(k, length, m));
            }
            for (std::int32_t m = first + 1; m <= length; ++m) {
                best = hn::Min(best, Candidate(k, length, m));
            }
            // W(k, k + length) = W(k, k + length - 1) + KeyWeights[k + length] + GapWeights[k].
            const V weight = hn::Add(hn::Add(hn::LoadU(d_, weights + k), hn::LoadU(d_, scratch_.PaddedKeyWeights.data() + k + length)),
                                     hn::LoadU(d_, scratch_.PaddedGapWeights.data() + k));
            hn::StoreU(weight, d_, weights + k);
            const V cost = hn::Min(hn::Add(hn::ShiftRight<RootBits>(best), weight), ceiling);
            hn::StoreU(hn::ShiftLeft<RootBits>(cost), d_, Diagonal(length) + k);
            const std::int32_t cells = std::min(lanes, size + 1 - length - k);
            if (!hn::AllFalse(d_, hn::And(hn::Eq(cost, ceiling), hn::FirstN(d_, static_cast<std::size_t>(cells))))) {
                recorder_.NoteCeilingReached();
            }
            const std::int32_t extra = length - first;
            hn::StoreU(cost, d_, scratch_.CellCosts[extra].data() + k);
            hn::StoreU(hn::Add(hn::And(best, hn::Set(d_, RootMask)), hn::Iota(d_, k)), d_,
                       scratch_.CellRoots[extra].data() + k);
        }
    }

    // Writes the costs, roots and names of a group to the tables row by row, where they lie side
    // by side. Cells at the ceiling get a root and a name too, which the carried root replaces.
    void Record(std::int32_t first, std::int32_t lengths) const
    {
        for (std::int32_t row = 0; row <= size_ - first; ++row) {
            const std::int32_t cells = std::min(lengths, size_ + 1 - first - row);
            for (std::int32_t extra = 0; extra < cells; ++extra) {
                const std::int32_t column = row + first + extra;
                const std::int32_t root = scratch_.CellRoots[extra][row];
                CostTable[row][column] = scratch_.CellCosts[extra][row];
                RootTable[row][column] = root;
                // Whole names: past a name's length its slot holds blanks, as a reset cell does.
                // Eight bytes at once where the two past the name belong to a cell written
                // later in this size.
                if (column < size_) {
                    std::memcpy(&RootNameTable[row][column], &scratch_.PaddedKeyNames[root], sizeof(std::uint64_t));
                } else {
                    RootNameTable[row][column] = scratch_.PaddedKeyNames[root];
                }
            }
        }
    }

    D d_;
    std::int32_t size_;
    std::int32_t* keys_;
    KeyScratch& scratch_;
    CellRecorder recorder_;
};

CostPassResult FillCostsFor(std::int32_t size, bool packedKeys, CostCopy* copy, KeyScratch* scratch)
{
    const hn::ScalableTag<std::int32_t> d;
    WeighRows(d, size, *scratch);
    return packedKeys ? KeyDiagonals(d, size, copy->data(), *scratch).Fill() : FillExactCosts(size, copy->data());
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

alignas(64) CostCopy Costs{};
KeyScratch Scratch{};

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

CostPassResult FillCosts(std::int32_t size, bool packedKeys)
{
    return HWY_DYNAMIC_DISPATCH(FillCostsFor)(size, packedKeys, &Costs, &Scratch);
}

const char* CandidateScanTarget()
{
    return HWY_DYNAMIC_DISPATCH(TargetName)();
}

} // namespace obst
#endif
