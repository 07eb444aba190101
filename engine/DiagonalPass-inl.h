// The order of a cost pass, whichever candidates it computes: length by length in groups, each
// length a diagonal of cells, a size's cells spread over threads; compiled once per instruction
// set.

#if defined(OBST_ENGINE_DIAGONAL_PASS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OBST_ENGINE_DIAGONAL_PASS_INL_H_
#undef OBST_ENGINE_DIAGONAL_PASS_INL_H_
#else
#define OBST_ENGINE_DIAGONAL_PASS_INL_H_
#endif

#include "CostPassShared.h"

#include <hwy/highway.h>

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Cell weights W(k, k + length) for the cells from k on, read from the weight table; lanes past
// the last cell read the last cell's.
template <class D>
HWY_INLINE hn::Vec<D> DiagonalWeights(D d, std::int32_t size, std::int32_t k, std::int32_t length)
{
    const hn::RebindToSigned<D> di;
    constexpr auto rowStep = static_cast<std::int32_t>(TableExtent + 1);
    const auto cells = hn::Min(hn::Iota(di, k), hn::Set(di, size - length));
    return hn::GatherIndex(d, WeightTable[0].data() + length, hn::Mul(cells, hn::Set(di, rowStep)));
}

// Whether a cell among the first cells lanes of the vector holds the ceiling.
template <class D>
HWY_INLINE bool AnyCellAtCeiling(D d, hn::Vec<D> costs, std::int32_t cells)
{
    const auto atCeiling = hn::Eq(costs, hn::Set(d, CostCeiling));
    return !hn::AllFalse(d, hn::And(atCeiling, hn::FirstN(d, static_cast<std::size_t>(std::max(0, cells)))));
}

// Cells of one length depend only on shorter lengths. A group of lengths first ... first +
// Lengths - 1 first scans, for all its lengths at once, the candidates that read only diagonals
// shorter than first (Candidates::ScanShared); then each length adds the few candidates that read
// the group's own shorter diagonals and finishes its cells (Candidates::Finish), and the
// group's cells go to the tables while the next group is computed.
//
// Threads take consecutive cells (k, k + length) of every length, k in a range of their own.
// A cell's candidates read cells at k ... k + length, so a thread waits for all others only
// once a group (the next group reads every diagonal of this one); within a group a thread reads
// the first few cells of the next thread's range, up to Lengths - 1 past its own, and waits for
// that thread to publish them, length by length.
template <class D, class Candidates>
class DiagonalPass {
public:
    DiagonalPass(D d, CostPassJob& job) : d_(d), job_(job), size_(job.Size), candidates_(d, job) {}

    // The share of the pass of one of participants threads.
    void Run(int participant, int participants)
    {
        ParticipantResult result;
        std::int32_t groups = 0;
        std::int32_t recordFirst = 0;
        std::int32_t recordLengths = 0;
        Range recordRange;
        // A group needs as many candidates as it has lengths; the lengths before the first
        // group and after the last go alone.
        for (std::int32_t first = 1; first <= size_;) {
            const std::int32_t lengths =
                first >= LengthsPerGroup && first + LengthsPerGroup - 1 <= size_ ? LengthsPerGroup : 1;
            const Range range = Share(first, participant, participants);
            GroupCells& cells = job_.Scratch->Cells[static_cast<std::size_t>(groups % 2)];
            if (groups > 0) {
                Record(recordFirst, recordLengths, recordRange, job_.Scratch->Cells[static_cast<std::size_t>((groups - 1) % 2)]);
            }
            if (lengths == LengthsPerGroup) {
                candidates_.template ScanShared<LengthsPerGroup>(first, range.Begin, range.End);
            } else {
                candidates_.template ScanShared<1>(first, range.Begin, range.End);
            }
            const bool waitsForNext = participant + 1 < range.Active;
            for (std::int32_t length = first; length < first + lengths; ++length) {
                // Whole vectors from the range's start: the head the thread before reads, the
                // tail that reads the next thread's head, and what lies between.
                const std::int32_t end = std::min(range.End, size_ + 1 - length);
                const std::int32_t vectors = std::max(0, end - range.Begin + Lanes() - 1) / Lanes();
                const std::int32_t haloVectors = Halo() / Lanes();
                const std::int32_t headEnd = range.Begin + Lanes() * std::min(vectors, haloVectors);
                const std::int32_t tailBegin = std::max(headEnd, range.Begin + Lanes() * (vectors - haloVectors));
                const auto finish = [&](std::int32_t from, std::int32_t to) {
                    result.ReachedCeiling |= candidates_.Finish(length, first, from, to, cells);
                };
                finish(range.Begin, headEnd);
                Publish(participant, length);
                finish(headEnd, tailBegin);
                if (waitsForNext && length > first) {
                    WaitForLength(participant + 1, length - 1);
                }
                finish(tailBegin, end);
                result.StepCount += std::max(0, end - range.Begin) * length;
            }
            job_.GroupDone.ArriveAndWait();
            recordFirst = first;
            recordLengths = lengths;
            recordRange = range;
            first += lengths;
            ++groups;
        }
        if (groups > 0) {
            Record(recordFirst, recordLengths, recordRange, job_.Scratch->Cells[static_cast<std::size_t>((groups - 1) % 2)]);
        }
        job_.Results[static_cast<std::size_t>(participant)] = result;
    }

private:
    // Cells from Begin to End, whole vectors, of the first length of a group; Active threads
    // have cells.
    struct Range {
        std::int32_t Begin = 0;
        std::int32_t End = 0;
        int Active = 1;
    };

    // The fewest vectors of cells a thread takes: more threads would mostly wait. A range holds
    // at least a head and a tail besides.
    std::int32_t FewestVectorsPerThread() const { return std::max(4, 2 * Halo() / Lanes() + 1); }

    std::int32_t Lanes() const { return static_cast<std::int32_t>(hn::Lanes(d_)); }

    // The cells past its range a thread reads, in whole vectors.
    std::int32_t Halo() const { return (LengthsPerGroup - 1 + Lanes() - 1) / Lanes() * Lanes(); }

    Range Share(std::int32_t first, int participant, int participants) const
    {
        const std::int32_t vectors = (size_ + 1 - first + Lanes() - 1) / Lanes();
        Range range;
        range.Active = std::clamp(vectors / FewestVectorsPerThread(), 1, participants);
        if (participant < range.Active) {
            range.Begin = Lanes() * (vectors * participant / range.Active);
            range.End = Lanes() * (vectors * (participant + 1) / range.Active);
        }
        return range;
    }

    void Publish(int participant, std::int32_t length) const
    {
        std::atomic<std::uint32_t>& progress = job_.Progress[static_cast<std::size_t>(participant)].Length;
        progress.store(static_cast<std::uint32_t>(length), std::memory_order_release);
        progress.notify_all();
    }

    void WaitForLength(int participant, std::int32_t length) const
    {
        const std::atomic<std::uint32_t>& progress = job_.Progress[static_cast<std::size_t>(participant)].Length;
        for (std::uint32_t seen = progress.load(std::memory_order_acquire); seen < static_cast<std::uint32_t>(length);
             seen = progress.load(std::memory_order_acquire)) {
            WaitWhileEqual(progress, seen);
        }
    }

    // Writes the costs, roots and names of a group's cells in rows range.Begin ... range.End - 1
    // to the tables, where a row's cells lie side by side. Cells at the ceiling get a root and a
    // name too, which the carried root replaces.
    void Record(std::int32_t first, std::int32_t lengths, const Range& range, const GroupCells& cells) const
    {
        const std::int32_t rowEnd = std::min(range.End, size_ + 1 - first);
        for (std::int32_t row = range.Begin; row < rowEnd; ++row) {
            const std::int32_t rowCells = std::min(lengths, size_ + 1 - first - row);
            for (std::int32_t extra = 0; extra < rowCells; ++extra) {
                const std::int32_t column = row + first + extra;
                const std::int32_t root = cells.Roots[static_cast<std::size_t>(extra)][static_cast<std::size_t>(row)];
                CostTable[row][column] = cells.Costs[static_cast<std::size_t>(extra)][static_cast<std::size_t>(row)];
                WriteCellRoot(row, column, root, KeyNames[root]);
            }
        }
    }

    D d_;
    CostPassJob& job_;
    std::int32_t size_;
    Candidates candidates_;
};

} // namespace HWY_NAMESPACE
} // namespace obst
HWY_AFTER_NAMESPACE();

#endif
