// The packed pass: costs that cannot wrap, as packed candidates, length by length; compiled
// once per instruction set. Highway's portable target is its scalar form.

#if defined(OBST_ENGINE_PACKED_PASS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OBST_ENGINE_PACKED_PASS_INL_H_
#undef OBST_ENGINE_PACKED_PASS_INL_H_
#else
#define OBST_ENGINE_PACKED_PASS_INL_H_
#endif

#include "CostPassShared.h"

#include <hwy/highway.h>

#include <algorithm>
#include <limits>
#include <utility>

// The lambdas that unroll the shared scan's loops: compiled for the target and always inlined,
// so that the arrays they index stay in registers.
#ifndef OBST_UNROLLED_LAMBDA
#define OBST_UNROLLED_LAMBDA HWY_ATTR __attribute__((always_inline))
#endif

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

static_assert(HWY_MAX_BYTES <= LargestVectorBytes, "the padding holds two vectors");

// Length by length, each a vector of cells (k, k + length) for consecutive k at a time.
// Candidate m = t - k of such a cell is the packed candidate
// ((C(k, k + m - 1) + C(k + m, k + length)) << RootBits) + m, whose parts lie on diagonals
// m - 1 and length - m, both read along k; the smallest holds the cell's cost less its weight
// and its first cheapest root. Lanes past the last cell of a length compute values of no cell,
// from reads that stay inside the padded copies, and are never recorded.
template <class D>
class PackedPass {
public:
    using V = hn::Vec<D>;

    PackedPass(D d, std::int32_t size, std::int32_t* diagonals, CostScratch& scratch)
        : d_(d), size_(size), diagonals_(diagonals), scratch_(scratch)
    {
    }

    CostPassResult Fill()
    {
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
    std::int32_t* Diagonal(std::int32_t d) const { return diagonals_ + DiagonalStarts[d]; }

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
            // Every x86 target from AVX-512 on shifts across the pair in one instruction.
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
            return V{_mm512_alignr_epi32(high.raw, low.raw, Shift)};
#else
            return hn::LoadU(d_, p + Shift);
#endif
        }
    }

    // The smallest packed candidates of lengths first + extra, 0 <= extra < Lengths, over the
    // candidates that read only diagonals shorter than first: m = extra + 1 ... first.
    template <std::int32_t Lengths>
    void ScanShared(std::int32_t first)
    {
        const auto lanes = static_cast<std::int32_t>(hn::Lanes(d_));
        for (std::int32_t k = 0; k <= size_ - first; k += lanes) {
            V best[Lengths];
            V low[Lengths];
            V high[Lengths];
            const std::int32_t* read[Lengths];
            for (V& minima : best) {
                minima = hn::Set(d_, std::numeric_limits<std::int32_t>::max());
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
                hn::StoreU(best[extra], d_, scratch_.SharedMinima[extra].data() + k);
            }
        }
    }

    // W(k, k + length) for the cells from k on, read from the weight table; lanes past the last
    // cell read the last cell's.
    V Weights(std::int32_t k, std::int32_t length) const
    {
        const hn::RebindToSigned<D> di;
        constexpr auto rowStep = static_cast<std::int32_t>(TableExtent + 1);
        const auto cells = hn::Min(hn::Iota(di, k), hn::Set(di, size_ - length));
        return hn::GatherIndex(d_, WeightTable[0].data() + length, hn::Mul(cells, hn::Set(di, rowStep)));
    }

    // Adds the candidates that read diagonals first ... length - 1, m = 1 ... length - first and
    // m = first + 1 ... length, to the shared minima of length, then keeps its cells and writes
    // its diagonal.
    void Finish(std::int32_t length, std::int32_t first)
    {
        const auto lanes = static_cast<std::int32_t>(hn::Lanes(d_));
        const std::int32_t size = size_;
        const std::int32_t extra = length - first;
        const std::int32_t* shared = scratch_.SharedMinima[extra].data();
        const V ceiling = hn::Set(d_, CostCeiling);
        recorder_.Count((size + 1 - length) * length);
        for (std::int32_t k = 0; k <= size - length; k += lanes) {
            V best = hn::LoadU(d_, shared + k);
            for (std::int32_t m = 1; m <= extra; ++m) {
                best = hn::Min(best, Candidate(k, length, m));
            }
            for (std::int32_t m = first + 1; m <= length; ++m) {
                best = hn::Min(best, Candidate(k, length, m));
            }
            const V cost = hn::Min(hn::Add(hn::ShiftRight<RootBits>(best), Weights(k, length)), ceiling);
            hn::StoreU(hn::ShiftLeft<RootBits>(cost), d_, Diagonal(length) + k);
            const std::int32_t cells = std::min(lanes, size + 1 - length - k);
            if (!hn::AllFalse(d_, hn::And(hn::Eq(cost, ceiling), hn::FirstN(d_, static_cast<std::size_t>(cells))))) {
                recorder_.NoteCeilingReached();
            }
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
                WriteCellRoot(row, column, root, KeyNames[root]);
            }
        }
    }

    D d_;
    std::int32_t size_;
    std::int32_t* diagonals_;
    CostScratch& scratch_;
    CellRecorder recorder_;
};

} // namespace HWY_NAMESPACE
} // namespace obst
HWY_AFTER_NAMESPACE();

#endif
