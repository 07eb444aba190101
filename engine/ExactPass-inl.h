// The exact pass: costs that may wrap around, compared signed; compiled once per instruction set.
// Highway's portable target is its scalar form.

#if defined(OBST_ENGINE_EXACT_PASS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OBST_ENGINE_EXACT_PASS_INL_H_
#undef OBST_ENGINE_EXACT_PASS_INL_H_
#else
#define OBST_ENGINE_EXACT_PASS_INL_H_
#endif

#include "CostPassShared.h"
#include "DiagonalPass-inl.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Candidate m = t - k of a cell (k, k + length) costs C(k, k + m - 1) + W(k, k + length) +
// C(k + m, k + length), summed with wrap-around; a cell keeps the first candidate that costs
// less than every one before it, starting from the ceiling, as the plain scan does. The costs
// lie on diagonals m - 1 and length - m, both read along k. A vector holds consecutive cells of
// one length, each lane keeping its own cost and the offset m of its root. Lanes past the last
// cell compute values of no cell, from reads that stay inside the padded copies, and are never
// recorded.
template <class D>
class ExactCandidates : DiagonalView {
public:
    using V = hn::Vec<D>;

    ExactCandidates(D d, CostPassJob& job) : DiagonalView(job), d_(d) {}

    // The cheapest candidates of lengths first + extra, 0 <= extra < Lengths, among those that
    // read only diagonals shorter than first: m = extra + 1 ... first, for the cells from begin
    // to end.
    template <std::int32_t Lengths, bool Prefetching>
    void ScanShared(std::int32_t first, std::int32_t begin, std::int32_t end, const GroupCells& cells)
    {
        const auto lanes = static_cast<std::int32_t>(hn::Lanes(d_));
        for (std::int32_t k = begin; k < end; k += lanes) {
            V best[Lengths];
            V roots[Lengths];
            V weights[Lengths];
            ForEachIndex<Lengths>([&](auto extra) OBST_UNROLLED_LAMBDA {
                best[extra] = hn::Set(d_, CostCeiling);
                roots[extra] = hn::Zero(d_);
                weights[extra] = hn::LoadU(d_, cells.Weights[extra].data() + k);
            });
            // A candidate's root offset is counted up in a register: taken from there where a
            // lane improves, it costs one move, where a broadcast of m would cost two. Minima,
            // roots and weights fill the vector registers, so each length reads its right part
            // again where the packed scan shifts it; the diagonals of the last Lengths
            // candidates' right parts stay in registers.
            V root = hn::Zero(d_);
            const V one = hn::Set(d_, 1);
            const std::int32_t* read[Lengths];
            const auto take = [&](auto slot, std::int32_t m, auto firstCandidates) OBST_UNROLLED_LAMBDA {
                const V left = hn::LoadU(d_, Diagonal(m - 1) + k);
                root = hn::Add(root, one);
                read[slot] = Diagonal(first - m) + k;
                if constexpr (Prefetching) {
                    PrefetchForLaterCells(d_, Diagonal(m - 1) + k, read[slot] + m);
                }
                ForEachLengthServed<Lengths>(slot, firstCandidates, [&](auto extra, auto from) OBST_UNROLLED_LAMBDA {
                    Keep(best[extra], roots[extra],
                         hn::Add(hn::Add(left, weights[extra]), hn::LoadU(d_, read[from] + m)), root);
                });
            };
            TakeSharedCandidates<Lengths>(first, take);
            ForEachIndex<Lengths>([&](auto extra) OBST_UNROLLED_LAMBDA {
                hn::StoreU(best[extra], d_, scratch_.SharedBest[extra].data() + k);
                hn::StoreU(roots[extra], d_, scratch_.SharedRoots[extra].data() + k);
            });
        }
    }

    // Adds the candidates that read diagonals first ... length - 1, m = 1 ... length - first
    // before the shared ones and m = first + 1 ... length after them, for the cells from begin
    // to end, writes their diagonal and keeps them in cells. A cell at the ceiling keeps the
    // provisional root k + 1. Returns whether one reached the ceiling.
    bool Finish(std::int32_t length, std::int32_t first, std::int32_t begin, std::int32_t end, GroupCells& cells)
    {
        const auto lanes = static_cast<std::int32_t>(hn::Lanes(d_));
        const auto extra = static_cast<std::size_t>(length - first);
        bool reachedCeiling = false;
        for (std::int32_t k = begin; k < end; k += lanes) {
            const V weights = hn::LoadU(d_, cells.Weights[extra].data() + k);
            V best = hn::Set(d_, CostCeiling);
            V roots = hn::Set(d_, 1);
            const auto take = [&](std::int32_t m) {
                Keep(best, roots,
                     hn::Add(hn::Add(hn::LoadU(d_, Diagonal(m - 1) + k), weights),
                             hn::LoadU(d_, Diagonal(length - m) + k + m)),
                     hn::Set(d_, m));
            };
            for (std::int32_t m = 1; m <= length - first; ++m) {
                take(m);
            }
            Keep(best, roots, hn::LoadU(d_, scratch_.SharedBest[extra].data() + k),
                 hn::LoadU(d_, scratch_.SharedRoots[extra].data() + k));
            for (std::int32_t m = first + 1; m <= length; ++m) {
                take(m);
            }
            hn::StoreU(best, d_, Diagonal(length) + k);
            reachedCeiling |= AnyCellAtCeiling(d_, best, size_ + 1 - length - k);
            hn::StoreU(best, d_, cells.Costs[extra].data() + k);
            hn::StoreU(hn::Add(roots, hn::Iota(d_, k)), d_, cells.Roots[extra].data() + k);
        }
        return reachedCeiling;
    }

private:
    // Where costs is below best, takes it and its root.
    static HWY_INLINE void Keep(V& best, V& bestRoots, V costs, V roots)
    {
        const auto lower = hn::Lt(costs, best);
        best = hn::IfThenElse(lower, costs, best);
        bestRoots = hn::IfThenElse(lower, roots, bestRoots);
    }

    D d_;
};

} // namespace HWY_NAMESPACE
} // namespace obst
HWY_AFTER_NAMESPACE();

#endif
