#pragma once

#include "Stores.h"

#include <cstdint>

namespace obst {

// The first smallest candidate cost of a cell and its offset from the first candidate.
struct CandidateMinimum {
    std::int32_t Cost;
    std::int32_t Offset;
};

// The smallest of left[m] + weight + right[m] over 0 <= m < count (count >= 1), summed with
// wrap-around and compared signed, and the first m that reaches it. The scalar twin of the
// vector scan, which uses it for cells shorter than its vectors.
CandidateMinimum ScanCandidatesScalar(const std::int32_t* left, const std::int32_t* right, std::int32_t count,
                                      std::int32_t weight);

// Packed keys: when no sum can wrap, candidate root t of a cell (k, j) is the key
// ((C(k, t - 1) + C(t, j)) << RootBits) + (t - k). The smallest key holds the smallest cost less
// the cell's weight and, among equal costs, the smallest root.
inline constexpr int RootBits = 10;
inline constexpr std::int32_t RootMask = (1 << RootBits) - 1;
static_assert(LargestSize <= RootMask, "a root fits below the cost in a key");

// Weights up to this bound keep every sum of a Run below 2^31 and every cost at most
// CostCeiling, so that two costs and a root fit a key.
inline constexpr std::int32_t LargestPackedWeight = 1'000'000;

struct CostPassResult {
    std::int32_t StepCount;  // candidates evaluated
    bool ReachedCeiling;     // some cell had no candidate below CostCeiling
};

// The cost pass of ComputeOptimalTree for size, vectorised for the best instruction set of the
// machine. Reads the names and weights of the size and the seeded diagonals of the tables. Fills
// WeightTable and CostTable for 0 <= k < j <= size, CostTable with the smallest candidate cost
// or CostCeiling when none is below it, and RootTable and RootNameTable with the first cheapest
// root of every cell below the ceiling. Every cell evaluates all of its candidates. packedKeys
// may be set only when every weight of the size lies in 0 ... LargestPackedWeight; it selects
// the faster scan that no wrap-around allows.
CostPassResult FillCosts(std::int32_t size, bool packedKeys);

// The instruction set FillCosts runs on, such as "AVX3" or "AVX2".
const char* CandidateScanTarget();

} // namespace obst
