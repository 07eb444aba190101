#pragma once

// What the cost passes share, compiled once; the passes themselves are compiled once per
// instruction set.

#include "CostPass.h"
#include "OptimalTree.h"
#include "Stores.h"
#include "WorkerPool.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace obst {

// The lambdas that unroll the passes' loops: compiled for the target of the code that uses them
// and always inlined, so that the arrays they index stay in registers.
#define OBST_UNROLLED_LAMBDA HWY_ATTR __attribute__((always_inline))

// Packed candidates: when no sum can wrap, candidate root t of a cell (k, j) is the value
// ((C(k, t - 1) + C(t, j)) << RootBits) + (t - k). The smallest holds the smallest cost less the
// cell's weight and, among equal costs, the smallest root.
inline constexpr int RootBits = 10;
inline constexpr std::int32_t RootMask = (1 << RootBits) - 1;
static_assert(LargestSize <= RootMask, "a root fits below the cost in a packed candidate");

// Weights up to this bound keep every sum of a size below 2^31 and every cost at most
// CostCeiling, so that two costs and a root fit a packed candidate.
inline constexpr std::int32_t LargestPackedWeight = 1'000'000;

// Lengths computed together: each vector read from a shorter diagonal serves them all. Eight
// measured fastest (docs/performance.md has the others tried).
inline constexpr std::int32_t LengthsPerGroup = 8;

// The most lanes of the widest instruction set compiled (AVX-512).
inline constexpr std::int32_t LargestLanes = 64 / sizeof(std::int32_t);

// For a size, diagonal d of the copy of the costs holds C(k, k + d) at k, 0 <= k <= size - d,
// from the start FillDiagonalStarts gives it on: packed candidates' costs, C << RootBits, for the packed
// pass, plain costs for the exact one. Reads run up to a group's lengths and two vectors past a
// diagonal's last cell, so each has room for them and never reads its neighbour; each starts on
// a cache line, so that a vector of cells from a multiple of its lanes reads one line. The
// diagonals of a size lie one after the other, so that a small size's copy spans few pages.
inline constexpr std::int32_t DiagonalPadding = LengthsPerGroup + 2 * LargestLanes;
inline constexpr std::int32_t CacheLineCells = 64 / sizeof(std::int32_t);
using DiagonalStartTable = std::array<std::int32_t, TableExtent + 1>;
constexpr void FillDiagonalStarts(std::int32_t size, DiagonalStartTable& starts)
{
    starts[0] = 0;
    for (std::int32_t d = 1; d <= size + 1; ++d) {
        const std::int32_t end = starts[static_cast<std::size_t>(d - 1)] + size + 1 - (d - 1) + DiagonalPadding;
        starts[static_cast<std::size_t>(d)] = (end + CacheLineCells - 1) / CacheLineCells * CacheLineCells;
    }
}
inline constexpr std::int32_t LargestDiagonalsEnd = [] {
    DiagonalStartTable starts{};
    FillDiagonalStarts(LargestSize, starts);
    return starts.back();
}();
using CostDiagonals = std::array<std::int32_t, LargestDiagonalsEnd>;

// A value per length of a group at every k of a diagonal, with room for a vector past the last.
using GroupDiagonals = std::array<std::array<std::int32_t, TableExtent + 2 * LargestLanes>, LengthsPerGroup>;

// The cells of a group: their weights as soon as the group starts, then the finished cells,
// until they go to the tables row by row.
struct GroupCells {
    GroupDiagonals Weights;
    GroupDiagonals Costs;
    GroupDiagonals Roots;
};

// What the passes keep besides the copy of the costs: first what the passes by blocks use, then
// what only the order by lengths does, which a Run by blocks never faults in (a page costs
// several microseconds where a hypervisor backs it at its first write).
struct CostScratch {
    // The gap weights of the size, with room to read a vector past the last.
    std::array<std::int32_t, TableExtent + 2 * LargestLanes> GapWeights;
    // The names of the keys of the size (from index 1), each in eight bytes, the last two blank,
    // so that a name is copied in one move.
    std::array<std::uint64_t, TableExtent> KeyNameWords;
    // KeyWeightSums[j] = KeyWeights[1] + ... + KeyWeights[j], with room for a block past the last.
    std::array<std::uint32_t, TableExtent + 2 * LargestLanes> KeyWeightSums;
    // The key weights (from index 0, which is unused), with room to read a group's lengths and a
    // vector past the last, and W(k, k + length) of the longest length weighed so far.
    std::array<std::int32_t, TableExtent + LengthsPerGroup + 2 * LargestLanes> KeyWeights;
    std::array<std::int32_t, TableExtent + 2 * LargestLanes> DiagonalWeights;
    // Per length of a group, the best candidates the group's lengths share: their smallest
    // value and, for the exact pass, the offset of its root.
    GroupDiagonals SharedBest;
    GroupDiagonals SharedRoots;
    // Groups alternate between the two, so that one group's cells go to the tables while the
    // next group is computed.
    std::array<GroupCells, 2> Cells;
};
// The part of the scratch the passes by blocks use.
inline constexpr std::size_t BlockScratchBytes = offsetof(CostScratch, KeyWeights);

// The passes by blocks keep copies of the costs, row by row: the rows of a size rounded up to whole
// blocks, a block at most a vector of AVX-512 wide. A size's rows lie the shortest of these
// strides apart that holds its blocks, so that a small size's copies span few pages; each is a
// cache line past a multiple of 256 bytes, so that a block's rows do not fall in one set of the
// first-level cache, as they would at multiples of 4 KB.
inline constexpr std::array<std::int32_t, 5> RowCopyStrides = {80, 144, 272, 528, 1040};
inline constexpr std::int32_t RowCopyRows = (static_cast<std::int32_t>(TableExtent) + LargestLanes - 1) / LargestLanes *
                                            LargestLanes;
constexpr std::int32_t RowCopyStrideFor(std::int32_t size)
{
    const std::int32_t columns = (size / LargestLanes + 1) * LargestLanes;
    for (const std::int32_t stride : RowCopyStrides) {
        if (stride >= columns) {
            return stride;
        }
    }
    return RowCopyStrides.back();
}
inline constexpr std::int32_t LargestRowCopyStride = RowCopyStrides.back();
static_assert(LargestRowCopyStride >= RowCopyRows, "a row holds every column of the blocks");
// The numbers one copy of a size spans: its rows, whole blocks of the widest vectors, at its
// stride, rounded up to whole pages of 4 KB where the three copies fit in a huge page, and to
// whole huge pages where they do not. A row of each copy then falls in the same sets of the
// first-level cache; the copies of larger sizes each start on huge pages of their own, as all
// did before, which measured 2 - 3 % faster from 300 keys on than one copy right after the
// other.
constexpr std::size_t RowCopyNumbersFor(std::int32_t size)
{
    const auto roundUp = [](std::size_t numbers, std::size_t bytes) {
        const std::size_t unit = bytes / sizeof(std::uint32_t);
        return (numbers + unit - 1) / unit * unit;
    };
    const auto rows = static_cast<std::size_t>((size + LargestLanes) / LargestLanes * LargestLanes);
    const std::size_t numbers = rows * static_cast<std::size_t>(RowCopyStrideFor(size));
    const std::size_t inPages = roundUp(numbers, 4096);
    return 3 * inPages * sizeof(std::uint32_t) <= HugePageBytes ? inPages : roundUp(numbers, HugePageBytes);
}

// The copies of the sizes up to this one, 64 KB a copy at most, lie apart on small pages, so that
// a small Run faults in no huge page for them: on machine B one costs 0.12 ms, and several
// milliseconds when the host took its memory back during a pause. Larger sizes' copies take huge
// pages from the first, with nothing of the smaller sizes to move into them.
inline constexpr std::int32_t LargestSmallPagesCopiesSize = 111;

// The three copies of a size lie one after the other, laid out for the size, so that the copies
// of a size from 112 to 319 keys share a huge page, where a huge page for each copy made three.
struct RowCopies {
    alignas(HugePageBytes) std::array<std::uint32_t, 3 * RowCopyNumbersFor(LargestSize)> Numbers;
    std::array<std::uint32_t, 3 * RowCopyNumbersFor(LargestSmallPagesCopiesSize)> SmallSizesNumbers;

    // Left[k][j] = C(k, j) << RootBits, the left part of candidate j + 1 of the cells of row k;
    // the exact pass keeps C(k, j) here, its one copy.
    std::uint32_t* Left(std::int32_t size) { return Start(size); }
    // Right[t][j] = (C(t, j) << RootBits) + t, the right part of candidate t of the cells of
    // column j, with its root; left of the diagonal a value that never wins. Packed only.
    std::uint32_t* Right(std::int32_t size) { return Start(size) + RowCopyNumbersFor(size); }
    // Roots[k][j]: the first cheapest root of cell (k, j), until the row goes to the tables.
    std::uint32_t* Roots(std::int32_t size) { return Start(size) + 2 * RowCopyNumbersFor(size); }

    // Where the copies of a size start: apart for the small sizes.
    std::uint32_t* Start(std::int32_t size)
    {
        return size <= LargestSmallPagesCopiesSize ? SmallSizesNumbers.data() : Numbers.data();
    }
};

// The passes by blocks run where a vector holds this many cells at least: with fewer, a block's
// chain of cells would be most of its work.
inline constexpr std::int32_t SmallestBlockCells = 8;
inline constexpr std::int32_t MostBlockDiagonals = static_cast<std::int32_t>(TableExtent) / SmallestBlockCells + 2;

// The most threads a size is spread over: with fewer than a few vectors of cells each, more
// threads would only wait for each other.
inline constexpr int MostCostPassThreads = 32;

// What one thread of a size found.
struct alignas(64) ParticipantResult {
    std::int32_t StepCount = 0;
    bool ReachedCeiling = false;
};

// A count the threads of a size share, on a cache line of its own.
struct alignas(64) SharedCount {
    std::atomic<std::uint32_t> Value{0};
};

// Everything the threads of one size share.
struct CostPassJob {
    std::int32_t Size = 0;
    bool Packed = false;
    // Groups that read at least this many bytes of shorter diagonals prefetch for later cells.
    std::int64_t PrefetchFromGroupBytes = 0;
    CostDiagonals* Diagonals = nullptr;
    DiagonalStartTable DiagonalStarts{};
    CostScratch* Scratch = nullptr;
    RowCopies* Rows = nullptr;
    SpinBarrier GroupDone;
    // Per diagonal of blocks of the passes by blocks, and one past the last, the items of its work
    // taken.
    std::array<SharedCount, MostBlockDiagonals> BlockBatchesTaken;
    // Per thread's range of the group: the next chunk of its shared scan to take, whoever takes
    // it, the chunks scanned, and the longest length whose first cells its thread has finished.
    std::array<SharedCount, MostCostPassThreads> ScanNext;
    std::array<SharedCount, MostCostPassThreads> ScanDone;
    std::array<SharedCount, MostCostPassThreads> Progress;
    std::array<ParticipantResult, MostCostPassThreads> Results;

    // Ready for the next group.
    void ResetGroupCounts()
    {
        for (std::size_t range = 0; range < ScanNext.size(); ++range) {
            ScanNext[range].Value.store(0, std::memory_order_relaxed);
            ScanDone[range].Value.store(0, std::memory_order_relaxed);
        }
    }
};

// What both scans read of a size's job: its size, its cost diagonals, laid one after the other,
// and its scratch.
class DiagonalView {
protected:
    explicit DiagonalView(CostPassJob& job)
        : size_(job.Size), diagonals_(job.Diagonals->data()), starts_(job.DiagonalStarts.data()), scratch_(*job.Scratch)
    {
    }

    // The costs of diagonal d, cells (k, k + d) for k = 0, 1, ...
    std::int32_t* Diagonal(std::int32_t d) const { return diagonals_ + starts_[static_cast<std::size_t>(d)]; }

    std::int32_t size_;
    std::int32_t* diagonals_;
    const std::int32_t* starts_;
    CostScratch& scratch_;
};

} // namespace obst
