#pragma once

#include <cstdint>

namespace obst {

struct CostPassResult {
    std::int32_t StepCount; // candidates evaluated
    bool ReachedCeiling;    // some cell had no candidate below CostCeiling
};

// The cost pass of ComputeOptimalTree for size, on the best instruction set of the machine,
// a large size spread over the threads CostPassControl.h sets; it returns when all are done.
// Reads the names and weights of the size and the seeded diagonals of the tables. Fills
// WeightTable and CostTable for 0 <= k < j <= size, CostTable with the smallest candidate cost
// or CostCeiling when none is below it, and RootTable and RootNameTable with the first cheapest
// root of every cell below the ceiling; cells at the ceiling get a root and name that the
// caller replaces with the carried root. Every cell evaluates all of its candidates.
CostPassResult FillCosts(std::int32_t size);

// The instruction set FillCosts runs on, such as "AVX3" or "AVX2".
const char* CostPassTarget();

} // namespace obst
