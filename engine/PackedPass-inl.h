// The packed pass: costs that cannot wrap, as packed candidates; compiled once per instruction
// set. Highway's portable target is its scalar form.

#if defined(OBST_ENGINE_PACKED_PASS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OBST_ENGINE_PACKED_PASS_INL_H_
#undef OBST_ENGINE_PACKED_PASS_INL_H_
#else
#define OBST_ENGINE_PACKED_PASS_INL_H_
#endif

#include "CostPassShared.h"
#include "DiagonalPass-inl.h"

#include <hwy/highway.h>

#include <limits>

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Candidate m = t - k of a cell (k, k + length) is the packed candidate
// ((C(k, k + m - 1) + C(k + m, k + length)) << RootBits) + m, whose parts lie on diagonals m - 1
// and length - m, both read along k; the smallest holds the cell's cost less its weight and its
// first cheapest root. A vector holds consecutive cells of one length, each lane keeping its
// own minimum. Lanes past the last cell compute values of no cell, from reads that stay inside
// the padded copies, and are never recorded.
template <class D>
class PackedCandidates : DiagonalView {
public:
    using V = hn::Vec<D>;

    PackedCandidates(D d, CostPassJob& job) : DiagonalView(job), d_(d) {}

    // The smallest packed candidates of lengths first + extra, 0 <= extra < Lengths, over the
    // candidates that read only diagonals shorter than first: m = extra + 1 ... first, for the
    // cells from begin to end.
    template <std::int32_t Lengths, bool Prefetching>
    void ScanShared(std::int32_t first, std::int32_t begin, std::int32_t end, const GroupCells&)
    {
        const auto lanes = static_cast<std::int32_t>(hn::Lanes(d_));
        for (std::int32_t k = begin; k < end; k += lanes) {
            V best[Lengths];
            const std::int32_t* read[Lengths];
            for (V& minima : best) {
                minima = hn::Set(d_, std::numeric_limits<std::int32_t>::max());
            }
            // Length first + extra takes candidate m's right part extra lanes into the diagonal
            // that candidate m - extra read: the last Lengths candidates' reads are kept.
            const auto take = [&](auto slot, std::int32_t m, auto firstCandidates) OBST_UNROLLED_LAMBDA {
                const V left = hn::Add(hn::LoadU(d_, Diagonal(m - 1) + k), hn::Set(d_, m));
                read[slot] = Diagonal(first - m) + k + m;
                if constexpr (Prefetching) {
                    PrefetchForLaterCells(d_, Diagonal(m - 1) + k, read[slot]);
                }
                ForEachLengthServed<Lengths>(slot, firstCandidates, [&](auto extra, auto from) OBST_UNROLLED_LAMBDA {
                    const V right = hn::LoadU(d_, read[from] + decltype(extra)::value);
                    best[extra] = hn::Min(best[extra], hn::Add(left, right));
                });
            };
            TakeSharedCandidates<Lengths>(first, take);
            for (std::int32_t extra = 0; extra < Lengths; ++extra) {
                hn::StoreU(best[extra], d_, scratch_.SharedBest[static_cast<std::size_t>(extra)].data() + k);
            }
        }
    }

    // Adds the candidates that read diagonals first ... length - 1, m = 1 ... length - first and
    // m = first + 1 ... length, to the shared minima of length for the cells from begin to end,
    // writes their diagonal and keeps them in cells. Returns whether one reached the ceiling.
    bool Finish(std::int32_t length, std::int32_t first, std::int32_t begin, std::int32_t end, GroupCells& cells)
    {
        const auto lanes = static_cast<std::int32_t>(hn::Lanes(d_));
        const auto extra = static_cast<std::size_t>(length - first);
        const std::int32_t* shared = scratch_.SharedBest[extra].data();
        const V ceiling = hn::Set(d_, CostCeiling);
        bool reachedCeiling = false;
        for (std::int32_t k = begin; k < end; k += lanes) {
            V best = hn::LoadU(d_, shared + k);
            for (std::int32_t m = 1; m <= length - first; ++m) {
                best = hn::Min(best, Candidate(k, length, m));
            }
            for (std::int32_t m = first + 1; m <= length; ++m) {
                best = hn::Min(best, Candidate(k, length, m));
            }
            const V cost = hn::Min(
                hn::Add(hn::ShiftRight<RootBits>(best), hn::LoadU(d_, cells.Weights[extra].data() + k)), ceiling);
            hn::StoreU(hn::ShiftLeft<RootBits>(cost), d_, Diagonal(length) + k);
            reachedCeiling |= AnyCellAtCeiling(d_, cost, size_ + 1 - length - k);
            hn::StoreU(cost, d_, cells.Costs[extra].data() + k);
            hn::StoreU(hn::Add(hn::And(best, hn::Set(d_, RootMask)), hn::Iota(d_, k)), d_, cells.Roots[extra].data() + k);
        }
        return reachedCeiling;
    }

private:
    // Candidate m of the cells (k, k + length) from k on.
    V Candidate(std::int32_t k, std::int32_t length, std::int32_t m) const
    {
        return hn::Add(hn::Add(hn::LoadU(d_, Diagonal(m - 1) + k), hn::Set(d_, m)),
                       hn::LoadU(d_, Diagonal(length - m) + k + m));
    }

    D d_;
};

} // namespace HWY_NAMESPACE
} // namespace obst
HWY_AFTER_NAMESPACE();

#endif
