#pragma once

#include "CostPassControl.h"

#include <cstdint>

namespace obst {

struct CostPassResult {
    std::int32_t StepCount; // candidates evaluated
    bool ReachedCeiling;    // some cell had no candidate below CostCeiling
};

// The cost pass of ComputeOptimalTree for size, on the instruction set and threads the settings
// choose; it returns when all are done.
// Reads the names and weights of the size and the seeded diagonals of the tables. Fills
// WeightTable and CostTable for 0 <= k < j <= size, CostTable with the smallest candidate cost
// or CostCeiling when none is below it, and RootTable and RootNameTable with the first cheapest
// root of every cell below the ceiling; cells at the ceiling get a root and name that the
// caller replaces with the carried root. Every cell evaluates all of its candidates.
CostPassResult FillCosts(std::int32_t size, const CostPassSettings& settings);

// Waits for the work PrepareRunsInBackground started, if any, to end.
void AwaitPreparation();

} // namespace obst
