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
#include "Unrolled-inl.h"

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <algorithm>
#include <utility>

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Whether a cell among the first cells lanes of the vector holds the ceiling.
template <class D>
HWY_INLINE bool AnyCellAtCeiling(D d, hn::Vec<D> costs, std::int32_t cells)
{
    const auto atCeiling = hn::Eq(costs, hn::Set(d, CostCeiling));
    return !hn::AllFalse(d, hn::And(atCeiling, hn::FirstN(d, static_cast<std::size_t>(std::max(0, cells)))));
}

// A vector of cells reads a line of every shorter diagonal for its candidates' left parts and
// one or two for their right parts, lines that a group which reads more than the second-level
// cache holds finds there no longer, and that no hardware prefetcher follows, the diagonals lying
// apart. A candidate's reads for the vector of cells two on are asked for ahead: left and right
// are where the candidate reads for this one.
template <class D>
HWY_INLINE void PrefetchForLaterCells(D d, const std::int32_t* left, const std::int32_t* right)
{
    hwy::Prefetch(left + 2 * hn::Lanes(d));
    hwy::Prefetch(right + 3 * hn::Lanes(d));
}

// The shared scan of a group of Lengths lengths first ... first + Lengths - 1: candidate m of
// length first + extra reads diagonal first + extra - m, the diagonal candidate m - extra of
// length first read. Calls take(slot, m, firstCandidates) for m = 1 ... first in order: slot is
// (m - 1) % Lengths and firstCandidates whether m <= Lengths, both as std::integral_constant, so
// that what a candidate reads can stay in registers for the next Lengths - 1 and the lengths it
// serves are known. first is at least Lengths.
template <std::int32_t Lengths, class Take>
HWY_INLINE void TakeSharedCandidates(std::int32_t first, const Take& take)
{
    const auto takeBlock = [&](std::int32_t m, std::int32_t count, auto firstCandidates) OBST_UNROLLED_LAMBDA {
        [&]<std::int32_t... Slot>(std::integer_sequence<std::int32_t, Slot...>) OBST_UNROLLED_LAMBDA
        {
            ((Slot < count ? take(std::integral_constant<std::int32_t, Slot>(), m + Slot, firstCandidates) : void()),
             ...);
        }
        (std::make_integer_sequence<std::int32_t, Lengths>());
    };
    takeBlock(1, Lengths, std::true_type());
    std::int32_t m = 1 + Lengths;
    for (; m + Lengths - 1 <= first; m += Lengths) {
        takeBlock(m, Lengths, std::false_type());
    }
    if (m <= first) {
        takeBlock(m, first + 1 - m, std::false_type());
    }
}

// Calls keep(extra, from) for the lengths first + extra that the candidate in slot serves, from
// being the slot of the candidate extra before it: among the first candidates, those with extra
// below their m.
template <std::int32_t Lengths, std::int32_t Slot, bool FirstCandidates, class Keep>
HWY_INLINE void ForEachLengthServed(std::integral_constant<std::int32_t, Slot>, std::bool_constant<FirstCandidates>,
                                    const Keep& keep)
{
    ForEachIndex<Lengths>([&](auto extra) OBST_UNROLLED_LAMBDA {
        constexpr std::int32_t E = decltype(extra)::value;
        if constexpr (!FirstCandidates || E <= Slot) {
            keep(extra, std::integral_constant<std::int32_t, (Slot - E + Lengths) % Lengths>());
        }
    });
}

// Cells of one length depend only on shorter lengths. A group of lengths first ... first +
// Lengths - 1 first scans, for all its lengths at once, the candidates that read only diagonals
// shorter than first (Candidates::ScanShared); then each length adds the few candidates that read
// the group's own shorter diagonals and finishes its cells (Candidates::Finish), and the
// group's cells go to the tables while the next group is computed.
//
// Threads finish consecutive cells (k, k + length) of every length, k in a range of their own. A
// cell's candidates read cells at k ... k + length, so a thread waits for all others only once a
// group (the next group reads every diagonal of this one); within a group a thread reads the
// first few cells of the next thread's range, up to Lengths - 1 past its own, and waits for that
// thread to publish them, length by length. The shared scan, most of the work, is taken a chunk
// at a time by whichever thread is free, own range first, so that a thread that runs slower, on a
// busier core, does not hold up the others. Each thread writes the rows of its own range to the
// tables, where they are still in its cache from the group before.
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
            const std::int32_t lengths = first >= LengthsPerGroup && first + LengthsPerGroup - 1 <= size_
                                             ? LengthsPerGroup
                                             : 1;
            if (groups > 0) {
                Record(recordFirst, recordLengths, recordRange, CellsOf(groups - 1));
            }
            const Range range = Share(first, participant, participants);
            ScanChunks(first, lengths, participant, participants, CellsOf(groups));
            if (participant < range.Active) {
                FinishRange(first, lengths, range, participant, CellsOf(groups), result);
            }
            if (participants > 1) {
                job_.GroupDone.ArriveAndWait([this] { job_.ResetGroupCounts(); });
            }
            recordFirst = first;
            recordLengths = lengths;
            recordRange = range;
            first += lengths;
            ++groups;
        }
        if (groups > 0) {
            Record(recordFirst, recordLengths, recordRange, CellsOf(groups - 1));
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

    // Candidates a chunk of the shared scan takes, at least, so that taking it costs little
    // beside it.
    static constexpr std::int32_t CandidatesPerChunk = 4096;

    std::int32_t Lanes() const { return static_cast<std::int32_t>(hn::Lanes(d_)); }

    // The cells past its range a thread reads, in whole vectors.
    std::int32_t Halo() const { return (LengthsPerGroup - 1 + Lanes() - 1) / Lanes() * Lanes(); }

    // The fewest vectors of cells a thread takes: more threads would mostly wait. A range holds
    // at least a head and a tail besides.
    std::int32_t FewestVectorsPerThread() const { return std::max(4, 2 * Halo() / Lanes() + 1); }

    GroupCells& CellsOf(std::int32_t group) const { return job_.Scratch->Cells[static_cast<std::size_t>(group % 2)]; }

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

    // The weights of the group's cells from begin to end: W(k, k + length) = W(k, k + length - 1)
    // + KeyWeights[k + length] + GapWeights[k], along the diagonals from the longest length
    // weighed before.
    void WeighCells(std::int32_t first, std::int32_t lengths, std::int32_t begin, std::int32_t end, GroupCells& cells) const
    {
        CostScratch& scratch = *job_.Scratch;
        for (std::int32_t k = begin; k < end; k += Lanes()) {
            const auto gap = hn::LoadU(d_, scratch.GapWeights.data() + k);
            auto weights = hn::LoadU(d_, scratch.DiagonalWeights.data() + k);
            for (std::int32_t extra = 0; extra < lengths; ++extra) {
                weights = hn::Add(hn::Add(weights, hn::LoadU(d_, scratch.KeyWeights.data() + k + first + extra)), gap);
                hn::StoreU(weights, d_, cells.Weights[static_cast<std::size_t>(extra)].data() + k);
            }
            hn::StoreU(weights, d_, scratch.DiagonalWeights.data() + k);
        }
    }

    // The weighing and the shared scan of the group's cells from begin to end.
    void Scan(std::int32_t first, std::int32_t lengths, std::int32_t begin, std::int32_t end, GroupCells& cells)
    {
        WeighCells(first, lengths, begin, end, cells);
        if (lengths != LengthsPerGroup) {
            candidates_.template ScanShared<1, false>(first, begin, end, cells);
        } else if (GroupBytesRead(first) >= job_.PrefetchFromGroupBytes) {
            candidates_.template ScanShared<LengthsPerGroup, true>(first, begin, end, cells);
        } else {
            candidates_.template ScanShared<LengthsPerGroup, false>(first, begin, end, cells);
        }
    }

    // About the bytes of the shorter diagonals a group of lengths from first on reads.
    std::int64_t GroupBytesRead(std::int32_t first) const
    {
        return std::int64_t{first} * (size_ + 1 - first) * static_cast<std::int64_t>(sizeof(std::int32_t));
    }

    // The weighing and the shared scan of the group, a chunk at a time: the thread's own range
    // first, then what is left of the others'. Returns once the thread's own range is done.
    void ScanChunks(std::int32_t first, std::int32_t lengths, int participant, int participants, GroupCells& cells)
    {
        if (participants == 1) {
            // Alone, the thread takes the whole range at once.
            const Range range = Share(first, 0, 1);
            Scan(first, lengths, range.Begin, range.End, cells);
            return;
        }
        const std::int32_t chunkCells = Lanes() * std::max(1, CandidatesPerChunk / (first * lengths * Lanes()));
        int active = 1;
        for (int offset = 0; offset < active || offset == 0; ++offset) {
            const int owner = (participant + offset) % participants;
            const Range range = Share(first, owner, participants);
            active = range.Active;
            if (owner >= active) {
                continue;
            }
            const auto chunks = static_cast<std::uint32_t>((range.End - range.Begin + chunkCells - 1) / chunkCells);
            for (std::uint32_t chunk =
                     job_.ScanNext[static_cast<std::size_t>(owner)].Value.fetch_add(1, std::memory_order_relaxed);
                 chunk < chunks;
                 chunk = job_.ScanNext[static_cast<std::size_t>(owner)].Value.fetch_add(1, std::memory_order_relaxed)) {
                const std::int32_t begin = range.Begin + static_cast<std::int32_t>(chunk) * chunkCells;
                Scan(first, lengths, begin, std::min(range.End, begin + chunkCells), cells);
                std::atomic<std::uint32_t>& done = job_.ScanDone[static_cast<std::size_t>(owner)].Value;
                done.fetch_add(1, std::memory_order_release);
                done.notify_all();
            }
        }
        const Range own = Share(first, participant, participants);
        if (participant < own.Active) {
            const auto chunks = static_cast<std::uint32_t>((own.End - own.Begin + chunkCells - 1) / chunkCells);
            WaitForCount(job_.ScanDone[static_cast<std::size_t>(participant)].Value, chunks);
        }
    }

    // Finishes the group's lengths in the thread's range: the head the thread before reads
    // first, and the tail that reads the next thread's head once that thread has published it.
    void FinishRange(std::int32_t first, std::int32_t lengths, const Range& range, int participant, GroupCells& cells,
                     ParticipantResult& result)
    {
        const bool readsNext = participant + 1 < range.Active;
        for (std::int32_t length = first; length < first + lengths; ++length) {
            const std::int32_t end = std::min(range.End, size_ + 1 - length);
            const std::int32_t vectors = std::max(0, end - range.Begin + Lanes() - 1) / Lanes();
            const std::int32_t haloVectors = Halo() / Lanes();
            const std::int32_t headEnd = range.Begin + Lanes() * std::min(vectors, haloVectors);
            const std::int32_t tailBegin = std::max(headEnd, range.Begin + Lanes() * (vectors - haloVectors));
            const auto finish = [&](std::int32_t from, std::int32_t to) {
                result.ReachedCeiling |= candidates_.Finish(length, first, from, to, cells);
            };
            finish(range.Begin, headEnd);
            if (participant > 0) {
                std::atomic<std::uint32_t>& progress = job_.Progress[static_cast<std::size_t>(participant)].Value;
                progress.store(static_cast<std::uint32_t>(length), std::memory_order_release);
                progress.notify_all();
            }
            finish(headEnd, tailBegin);
            if (readsNext && length > first) {
                WaitForCount(job_.Progress[static_cast<std::size_t>(participant + 1)].Value,
                             static_cast<std::uint32_t>(length - 1));
            }
            finish(tailBegin, end);
            result.StepCount += std::max(0, end - range.Begin) * length;
        }
    }

    // Waits until count reaches at least target.
    static void WaitForCount(const std::atomic<std::uint32_t>& count, std::uint32_t target)
    {
        for (std::uint32_t seen = count.load(std::memory_order_acquire); seen < target;
             seen = count.load(std::memory_order_acquire)) {
            WaitWhileEqual(count, seen);
        }
    }

    // Writes the weights, costs, roots and names of a group's cells in the rows of a thread's
    // range to the tables, where a row's cells lie side by side: the rows whose cells the thread
    // finished, so that they come from its own cache, as do the rows of the tables it wrote a
    // group before. Cells at the ceiling get a root and a name too, which the carried root
    // replaces.
    void Record(std::int32_t first, std::int32_t lengths, const Range& range, const GroupCells& cells) const
    {
        const std::int32_t rows = size_ + 1 - first;
        const std::int32_t end = std::min(range.End, rows);
        for (std::int32_t k = range.Begin; k < end; ++k) {
            const std::int32_t column = k + first;
            const auto cell = static_cast<std::size_t>(k);
            for (std::int32_t extra = 0; extra < std::min(lengths, rows - k); ++extra) {
                const std::int32_t root = cells.Roots[static_cast<std::size_t>(extra)][cell];
                WeightTable[k][column + extra] = cells.Weights[static_cast<std::size_t>(extra)][cell];
                CostTable[k][column + extra] = cells.Costs[static_cast<std::size_t>(extra)][cell];
                WriteCellRoot(k, column + extra, root, KeyNames[root]);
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
