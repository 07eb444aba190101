// The passes by blocks: square blocks of cells read along rows, for costs that cannot wrap
// (packed) and for any (exact); compiled once per instruction set whose vectors hold at least
// eight cells.

#if defined(OBST_ENGINE_BLOCKED_PASS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OBST_ENGINE_BLOCKED_PASS_INL_H_
#undef OBST_ENGINE_BLOCKED_PASS_INL_H_
#else
#define OBST_ENGINE_BLOCKED_PASS_INL_H_
#endif

#include "CostPassShared.h"
#include "Unrolled-inl.h"

#include <hwy/highway.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// The cells (k, j) of a size, 0 <= k, j <= size, lie in square blocks of a vector's lanes a side;
// block (row, column) holds rows row * lanes ... and columns column * lanes ....
//
// Packed: candidate t of a cell (k, j) is Left(k)[t - 1] + Right(t)[j] = ((C(k, t - 1) + C(t, j))
// << RootBits) + t, in unsigned arithmetic: its smallest holds the cell's cost less its weight and
// its first cheapest root. Right holds Blank left of the diagonal, so that roots past a cell's
// column never win.
//
// Exact: candidate t costs C(k, t - 1) + W(k, j) + C(t, j), summed with wrap-around and compared
// signed; a cell keeps the first candidate, in increasing t, that costs less than every one before
// it, starting from the ceiling, as the plain scan does. Left and Right are one copy of the costs;
// a sum may wrap to any value, so roots past a cell's column are masked instead.
//
// A block of the rows top ... and the columns from column on takes its candidates in three parts:
// - t from top + lanes to column read the blocks left of it in its rows and below it in its
//   columns: a tile that reads a vector of right parts once for all its rows and adds each row's
//   left part broadcast, two operations a candidate vector packed, five exact (ScanShared).
// - t from k + 1 to top + lanes - 1 read the block's own rows below k, and left parts in the block
//   on the diagonal of its rows. Exact, they come after larger roots, so they are taken from the
//   largest down and kept on a tie.
// - t from column + 1 on read the cells of row k left of the cell in the block itself, finished
//   one lane after the other: a chain, whose latency the blocks of a batch hide for each other.
// Blocks on one diagonal of blocks depend only on the diagonals before; threads take batches of
// them, and wait for each other once a diagonal of blocks.
template <class D, bool Exact>
class BlockedPass {
public:
    BlockedPass(D, CostPassJob& job)
        : size_(job.Size), stride_(RowCopyStrideFor(job.Size)), left_(job.Rows->Left(job.Size)),
          right_(Exact ? left_ : job.Rows->Right(job.Size)), roots_(job.Rows->Roots(job.Size)), scratch_(*job.Scratch),
          job_(job)
    {
    }

    // The share of the pass of one of participants threads. A diagonal of blocks is taken in
    // batches, and the rows whose blocks the diagonal before finished go to the tables one by
    // one, by whichever thread is free: they do not hold up the next diagonal, and a thread on a
    // busier core takes fewer.
    void Run(int participant, int participants)
    {
        ParticipantResult result;
        const std::int32_t blocks = size_ / BlockCells + 1;
        for (std::int32_t diagonal = 0; diagonal <= blocks; ++diagonal) {
            const std::int32_t count = std::max(0, blocks - diagonal);
            // About as many batches as threads, or a multiple of them, of no more than BatchBlocks.
            const std::int32_t rounds = (count + BatchBlocks * participants - 1) / (BatchBlocks * participants);
            const std::int32_t batchBlocks = count == 0 ? 1
                                                        : (count + rounds * participants - 1) / (rounds * participants);
            const std::int32_t batches = (count + batchBlocks - 1) / batchBlocks;
            // The block row whose last block the diagonal before finished.
            const std::int32_t finishedTop = (blocks - diagonal) * BlockCells;
            const std::int32_t rows = diagonal == 0 ? 0 : std::max(0, std::min(BlockCells, size_ - finishedTop));
            std::atomic<std::uint32_t>& taken = job_.BlockBatchesTaken[static_cast<std::size_t>(diagonal)].Value;
            for (auto item = static_cast<std::int32_t>(taken.fetch_add(1, std::memory_order_relaxed));
                 item < batches + rows; item = static_cast<std::int32_t>(taken.fetch_add(1, std::memory_order_relaxed))) {
                if (item < batches) {
                    const std::int32_t first = item * batchBlocks;
                    FinishBatch(diagonal, first, std::min(batchBlocks, count - first));
                } else {
                    RecordRow(finishedTop + item - batches, result);
                }
            }
            if (participants > 1 && diagonal < blocks) {
                job_.GroupDone.ArriveAndWait([] {});
            }
        }
        job_.Results[static_cast<std::size_t>(participant)] = result;
    }

private:
    using DU = hn::RebindToUnsigned<D>;
    using DI = hn::RebindToSigned<D>;
    using V = hn::Vec<DU>;

    static constexpr std::int32_t BlockCells = static_cast<std::int32_t>(hn::MaxLanes(DU()));
    // Blocks whose chains run side by side: eight hide the latency of a chain's steps.
    static constexpr std::int32_t BatchBlocks = 8;
    static constexpr std::uint32_t Blank = std::numeric_limits<std::uint32_t>::max() -
                                           (std::uint32_t{CostCeiling} << RootBits);
    static constexpr std::uint32_t CeilingShifted = std::uint32_t{CostCeiling} << RootBits;
    static_assert(4 * std::uint64_t{CeilingShifted} + RootMask <= std::numeric_limits<std::uint32_t>::max(),
                  "a chain's sum of a left part before the ceiling and a right part cannot wrap");

    std::uint32_t* Left(std::int32_t row) const { return left_ + static_cast<std::size_t>(row) * stride_; }
    std::uint32_t* Right(std::int32_t row) const { return right_ + static_cast<std::size_t>(row) * stride_; }
    std::uint32_t* Roots(std::int32_t row) const { return roots_ + static_cast<std::size_t>(row) * stride_; }

    void FinishBatch(std::int32_t diagonal, std::int32_t first, std::int32_t count)
    {
        [&]<std::int32_t... Count>(std::integer_sequence<std::int32_t, Count...>) OBST_UNROLLED_LAMBDA
        {
            ((count == Count + 1 ? FinishBlocks<Count + 1>(diagonal, first) : void()), ...);
        }
        (std::make_integer_sequence<std::int32_t, BatchBlocks>());
    }

    // The blocks first ... first + Count - 1 of a diagonal of blocks, counted from the top. Their
    // values live in arrays indexed by constants only, so that they stay in registers. A row's
    // second vector is its capped weights << RootBits (packed) or its roots (exact).
    template <std::int32_t Count>
    void FinishBlocks(std::int32_t diagonal, std::int32_t first)
    {
        std::int32_t top[Count];
        std::int32_t column[Count];
        V shared[Count][BlockCells];
        V sharedRoots[Exact ? Count : 1][BlockCells];
        V weights[Exact ? Count : 1][BlockCells];
        // A block's own rows as they finish, and the start of row k in the block on the diagonal
        // of its rows: the in-block candidates read them at one offset from the stack for every
        // block, where their addresses in the copies would take two registers a block.
        V finishedRight[Count][BlockCells];
        alignas(64) std::uint32_t rowLeft[Count][BlockCells];
        for (std::int32_t g = 0; g < Count; ++g) {
            top[g] = (first + g) * BlockCells;
            column[g] = top[g] + diagonal * BlockCells;
            if constexpr (Exact) {
                for (std::int32_t r = 0; r < BlockCells; ++r) {
                    weights[g][r] = RowWeights(top[g] + r, column[g]);
                }
            }
            if (diagonal > 0) {
                ScanShared(top[g], column[g], shared[g], sharedRoots[Exact ? g : 0], weights[Exact ? g : 0]);
            }
        }
        for (std::int32_t r = BlockCells - 1; r >= 0; --r) {
            V best[Count];
            V second[Count];
            ForEachIndex<Count>([&](auto g) OBST_UNROLLED_LAMBDA {
                const std::int32_t k = top[g] + r;
                if constexpr (Exact) {
                    const V& rowWeights = weights[g][r];
                    if (diagonal == 0) {
                        // Root k + 1 reads the empty cell (k, k) and serves the cells right of k.
                        best[g] = hn::Set(du_, static_cast<std::uint32_t>(CostCeiling));
                        second[g] = hn::Set(du_, static_cast<std::uint32_t>(k + 1));
                        if (r < BlockCells - 1) {
                            Keep(best[g], second[g], hn::Add(rowWeights, hn::Load(du_, Right(k + 1) + column[g])),
                                 second[g], hn::Not(hn::FirstN(DI(), static_cast<std::size_t>(r + 1))));
                        }
                    } else {
                        best[g] = shared[g][r];
                        second[g] = sharedRoots[g][r];
                    }
                } else {
                    if (diagonal == 0) {
                        best[g] = r == BlockCells - 1 ? hn::Set(du_, Blank) : hn::Load(du_, Right(k + 1) + column[g]);
                    } else {
                        best[g] = shared[g][r];
                    }
                    second[g] = hn::ShiftLeft<RootBits>(hn::Min(RowWeights(k, column[g]), hn::Set(du_, CostCeiling)));
                }
            });
            if (diagonal > 0) {
                // Roots t from k + 1 to the block's last row: a step of every block of the batch at
                // once, the same step in each, so that their minima do not wait for each other.
                // Exact, from the largest down, each kept on a tie, so that the first cheapest wins.
                ForEachIndex<Count>([&](auto g) OBST_UNROLLED_LAMBDA {
                    hn::Store(hn::Load(du_, Left(top[g] + r) + top[g]), du_, rowLeft[g]);
                });
                for (std::int32_t step = 0; step < BlockCells - 1 - r; ++step) {
                    const std::int32_t offset = Exact ? BlockCells - 1 - step : r + 1 + step;
                    ForEachIndex<Count>([&](auto g) OBST_UNROLLED_LAMBDA {
                        const std::int32_t t = top[g] + offset;
                        const V candidate = hn::Add(hn::Set(du_, rowLeft[g][offset - 1]), finishedRight[g][offset]);
                        if constexpr (Exact) {
                            const V costs = hn::Add(candidate, weights[g][r]);
                            const auto notAbove = hn::Not(hn::Lt(hn::BitCast(DI(), best[g]), hn::BitCast(DI(), costs)));
                            best[g] = hn::IfThenElse(hn::RebindMask(du_, notAbove), costs, best[g]);
                            second[g] = hn::IfThenElse(hn::RebindMask(du_, notAbove),
                                                       hn::Set(du_, static_cast<std::uint32_t>(t)), second[g]);
                        } else {
                            best[g] = hn::Min(best[g], candidate);
                        }
                    });
                }
            }
            for (std::int32_t s = diagonal == 0 ? r + 1 : 0; s < BlockCells - 1; ++s) {
                const auto lane = hn::IndicesFromVec(du_, hn::Set(du_, static_cast<std::uint32_t>(s)));
                const auto servedCells = hn::Not(hn::FirstN(DI(), static_cast<std::size_t>(s + 1)));
                ForEachIndex<Count>([&](auto g) OBST_UNROLLED_LAMBDA {
                    const V rightParts = hn::Load(du_, Right(column[g] + s + 1) + column[g]);
                    if constexpr (Exact) {
                        const V costs = hn::Add(hn::Add(hn::TableLookupLanes(best[g], lane), weights[g][r]), rightParts);
                        Keep(best[g], second[g], costs, hn::Set(du_, static_cast<std::uint32_t>(column[g] + s + 1)),
                             servedCells);
                    } else {
                        // The left part before the ceiling saves an operation a step. A best
                        // candidate is at most twice the ceiling (<< RootBits) with its root, and
                        // a capped weight at most the ceiling, so a sum with a right part stays
                        // within four times the ceiling and a root, below 2^32; a cell whose
                        // candidates all reach the ceiling costs the ceiling whichever wins, and
                        // takes the carried root. Cells the root does not serve, where the right
                        // parts are Blank, add nothing.
                        const V leftPart = hn::IfThenElseZero(hn::RebindMask(du_, servedCells),
                                                              hn::TableLookupLanes(Uncapped(best[g], second[g]), lane));
                        best[g] = hn::Min(best[g], hn::Add(leftPart, rightParts));
                    }
                });
            }
            ForEachIndex<Count>([&](auto g) OBST_UNROLLED_LAMBDA {
                finishedRight[g][r] = FinishRow(diagonal == 0, top[g] + r, column[g], best[g], second[g]);
            });
        }
    }

    // Exact: where costs is below best, in the cells the candidate serves, takes it and its root.
    static HWY_INLINE void Keep(V& best, V& roots, V costs, V root, hn::Mask<DI> serves)
    {
        Keep(best, roots, costs, root, serves, std::false_type());
    }
    static HWY_INLINE void Keep(V& best, V& roots, V costs, V root)
    {
        Keep(best, roots, costs, root, hn::Mask<DI>(), std::true_type());
    }
    template <bool EveryCell>
    static HWY_INLINE void Keep(V& best, V& roots, V costs, V root, hn::Mask<DI> serves, std::bool_constant<EveryCell>)
    {
        auto lower = hn::Lt(hn::BitCast(DI(), costs), hn::BitCast(DI(), best));
        if constexpr (!EveryCell) {
            lower = hn::And(serves, lower);
        }
        best = hn::IfThenElse(hn::RebindMask(DU(), lower), costs, best);
        roots = hn::IfThenElse(hn::RebindMask(DU(), lower), root, roots);
    }

    // Cost << RootBits of cells whose best candidate is best and whose capped weight << RootBits is
    // capped, before the ceiling.
    V Uncapped(V best, V capped) const
    {
        return hn::Add(hn::And(best, hn::Set(du_, ~static_cast<std::uint32_t>(RootMask))), capped);
    }

    // The same at most the ceiling: below it no sum with a right part reaches 2^32, Blank's
    // included.
    V Finished(V best, V capped) const { return hn::Min(Uncapped(best, capped), hn::Set(du_, CeilingShifted)); }

    // W(k, j) = KeyWeights[k + 1] + ... + KeyWeights[j] + (j - k + 1) GapWeights[k], which the
    // weighing W(k, j - 1) + KeyWeights[j] + GapWeights[k] sums to, for the cells of row k from
    // column on; lanes of no cell may wrap.
    V RowWeights(std::int32_t k, std::int32_t column) const
    {
        const auto keySums = hn::Sub(hn::LoadU(du_, scratch_.KeyWeightSums.data() + column),
                                     hn::Set(du_, scratch_.KeyWeightSums[static_cast<std::size_t>(k)]));
        const auto cells = hn::Sub(hn::Iota(du_, static_cast<std::uint32_t>(column + 1)),
                                   hn::Set(du_, static_cast<std::uint32_t>(k)));
        return hn::Add(
            keySums,
            hn::Mul(cells, hn::Set(du_, static_cast<std::uint32_t>(scratch_.GapWeights[static_cast<std::size_t>(k)]))));
    }

    // The roots t from top + BlockCells to column of the block's rows, into shared (and their
    // roots, exact).
    void ScanShared(std::int32_t top, std::int32_t column, V (&shared)[BlockCells], V (&sharedRoots)[BlockCells],
                    const V (&weights)[BlockCells]) const
    {
        [&]<std::size_t... Stride>(std::index_sequence<Stride...>) OBST_UNROLLED_LAMBDA
        {
            ((stride_ == RowCopyStrides[Stride]
                  ? ScanTiles<RowCopyStrides[Stride]>(top, column, shared, sharedRoots, weights)
                  : void()),
             ...);
        }
        (std::make_index_sequence<RowCopyStrides.size()>());
    }

    template <std::int32_t Stride>
    void ScanTiles(std::int32_t top, std::int32_t column, V (&shared)[BlockCells], V (&sharedRoots)[BlockCells],
                   const V (&weights)[BlockCells]) const
    {
        if constexpr (Exact) {
            for (std::int32_t row = 0; row < BlockCells; row += ExactTileRows) {
                ExactTile<Stride>(top, row, column, shared, sharedRoots, weights,
                                  std::make_index_sequence<ExactTileRows>());
            }
        } else {
            static_cast<void>(sharedRoots);
            static_cast<void>(weights);
            ScanTile<Stride>(top, column, shared, std::make_index_sequence<BlockCells>());
        }
    }

    // The packed scan at a stride known to the compiler, so that the tile's rows lie a
    // displacement apart each. The rows' minima, an array indexed by the pack's constants only,
    // stay in registers, which they do in a function of its own, not inlined into its callers.
    template <std::int32_t Stride, std::size_t... Row>
    HWY_NOINLINE void ScanTile(std::int32_t top, std::int32_t column, V (&shared)[BlockCells],
                               std::index_sequence<Row...>) const
    {
        V best[BlockCells] = {((void)Row, hn::Set(du_, std::numeric_limits<std::uint32_t>::max()))...};
        const std::uint32_t* const left = left_ + static_cast<std::size_t>(top) * Stride;
        const std::uint32_t* const right = right_ + column;
        for (std::int32_t t = top + BlockCells; t <= column; ++t) {
            const V rightParts = hn::Load(du_, right + static_cast<std::size_t>(t) * Stride);
            ((best[Row] = hn::Min(best[Row], hn::Add(hn::Set(du_, left[Row * Stride + t - 1]), rightParts))), ...);
        }
        ((shared[Row] = best[Row]), ...);
    }

    // Rows of the exact tile: a row keeps its minima, roots and weights in registers, which hold
    // eight rows' from AVX-512 on and four below.
    static constexpr std::int32_t ExactTileRows = std::min(BlockCells, HWY_TARGET <= HWY_AVX3 ? 8 : 4);

    // The exact scan of rows top + first ... of a block, from the ceiling in increasing roots,
    // each kept only below the best before it.
    template <std::int32_t Stride, std::size_t... Row>
    HWY_NOINLINE void ExactTile(std::int32_t top, std::int32_t first, std::int32_t column, V (&shared)[BlockCells],
                                V (&sharedRoots)[BlockCells], const V (&weights)[BlockCells],
                                std::index_sequence<Row...>) const
    {
        V best[ExactTileRows] = {((void)Row, hn::Set(du_, static_cast<std::uint32_t>(CostCeiling)))...};
        V roots[ExactTileRows] = {((void)Row, hn::Zero(du_))...};
        const V rowWeights[ExactTileRows] = {weights[first + static_cast<std::int32_t>(Row)]...};
        const std::uint32_t* const left = left_ + static_cast<std::size_t>(top + first) * Stride;
        const std::uint32_t* const right = left_ + column;
        // The root counted up in a register: a broadcast of t into each row's kept roots would
        // cost a transfer from a general register each.
        V root = hn::Set(du_, static_cast<std::uint32_t>(top + BlockCells - 1));
        const V one = hn::Set(du_, 1);
        for (std::int32_t t = top + BlockCells; t <= column; ++t) {
            const V rightParts = hn::Load(du_, right + static_cast<std::size_t>(t) * Stride);
            root = hn::Add(root, one);
            ((Keep(best[Row], roots[Row],
                   hn::Add(hn::Add(hn::Set(du_, left[Row * Stride + t - 1]), rowWeights[Row]), rightParts), root)),
             ...);
        }
        ((shared[first + static_cast<std::int32_t>(Row)] = best[Row]), ...);
        ((sharedRoots[first + static_cast<std::int32_t>(Row)] = roots[Row]), ...);
    }

    // Writes row k of a block, whose best candidates are best, to the copies, and gives the row
    // of right parts written. On the diagonal the cell (k, k) costs nothing and is its own root.
    V FinishRow(bool onDiagonal, std::int32_t k, std::int32_t column, V best, V second) const
    {
        const auto lanes = hn::Iota(du_, static_cast<std::uint32_t>(column));
        const auto diagonalCell = hn::Eq(lanes, hn::Set(du_, static_cast<std::uint32_t>(k)));
        if constexpr (Exact) {
            hn::Store(second, du_, Roots(k) + column);
            const V costs = onDiagonal ? hn::IfThenZeroElse(diagonalCell, best) : best;
            hn::Store(costs, du_, Left(k) + column);
            return costs;
        }
        const V finished = Finished(best, second);
        hn::Store(hn::And(best, hn::Set(du_, static_cast<std::uint32_t>(RootMask))), du_, Roots(k) + column);
        V right = hn::Add(finished, hn::Set(du_, static_cast<std::uint32_t>(k)));
        if (onDiagonal) {
            const auto leftOfDiagonal = hn::Lt(hn::BitCast(DI(), lanes), hn::Set(DI(), k));
            hn::Store(hn::IfThenZeroElse(diagonalCell, finished), du_, Left(k) + column);
            right = hn::IfThenElse(hn::RebindMask(du_, leftOfDiagonal), hn::Set(du_, Blank),
                                   hn::IfThenElse(diagonalCell, hn::Set(du_, static_cast<std::uint32_t>(k)), right));
        } else {
            hn::Store(finished, du_, Left(k) + column);
        }
        hn::Store(right, du_, Right(k) + column);
        return right;
    }

    // Writes the cells of the size in row k, every block of it finished, to the tables: along
    // the row, the tables' own order, which the processor's prefetchers follow. Whole vectors
    // go in plain stores, the row's last cells in a masked one, which some processors take slowly
    // (AVX2 on AMD's).
    void RecordRow(std::int32_t k, ParticipantResult& result) const
    {
        const DI di;
        // Kept in locals: the tables' stores could otherwise change them for the compiler.
        const std::uint32_t* const costRow = Left(k);
        const std::uint32_t* const rootRow = Roots(k);
        auto reachedCeiling = hn::FirstN(di, 0);
        const auto write = [&](std::int32_t j, std::int32_t cells, const auto& store) HWY_ATTR {
            const V stored = hn::LoadU(du_, costRow + j);
            const V costs = Exact ? stored : hn::ShiftRight<RootBits>(stored);
            store(hn::BitCast(di, RowWeights(k, j)), WeightTable[k].data() + j);
            store(hn::BitCast(di, costs), CostTable[k].data() + j);
            store(hn::BitCast(di, hn::LoadU(du_, rootRow + j)), RootTable[k].data() + j);
            const auto atCeiling = hn::Eq(hn::BitCast(di, costs), hn::Set(di, CostCeiling));
            reachedCeiling = hn::Or(reachedCeiling, hn::And(atCeiling, hn::FirstN(di, static_cast<std::size_t>(cells))));
        };
        std::int32_t j = k + 1;
        for (; j + BlockCells <= size_ + 1; j += BlockCells) {
            write(j, BlockCells,
                  [&](hn::Vec<DI> values, std::int32_t* target) HWY_ATTR { hn::StoreU(values, di, target); });
        }
        if (j <= size_) {
            const auto cells = hn::FirstN(di, static_cast<std::size_t>(size_ + 1 - j));
            write(j, size_ + 1 - j, [&](hn::Vec<DI> values, std::int32_t* target) HWY_ATTR {
                hn::BlendedStore(values, cells, di, target);
            });
        }
        result.ReachedCeiling |= !hn::AllFalse(di, reachedCeiling);
        // A name goes as eight bytes, its last two overwritten by the next cell's; the row's last
        // as its six.
        const std::int32_t size = size_;
        const std::uint64_t* const names = scratch_.KeyNameWords.data();
        auto* const target = reinterpret_cast<unsigned char*>(RootNameTable[k].data());
        // Unrolled: the loop's own counting costs about as much as the moves.
#pragma GCC unroll 4
        for (std::int32_t j = k + 1; j < size; ++j) {
            std::memcpy(target + j * sizeof(TNodeName), &names[rootRow[j]], sizeof(std::uint64_t));
        }
        std::memcpy(target + size * sizeof(TNodeName), &names[rootRow[size]], sizeof(TNodeName));
        // Cell (k, j) has j - k candidates.
        const std::int32_t cells = size - k;
        result.StepCount += cells * (cells + 1) / 2;
    }

    DU du_;
    std::int32_t size_;
    std::int32_t stride_;
    std::uint32_t* left_;
    std::uint32_t* right_;
    std::uint32_t* roots_;
    CostScratch& scratch_;
    CostPassJob& job_;
};

} // namespace HWY_NAMESPACE
} // namespace obst
HWY_AFTER_NAMESPACE();

#endif
