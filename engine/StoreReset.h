#pragma once

#include <cstdint>

namespace obst {

// Brings the stores to the state every size starts from: WeightTable and CostTable 0 and
// RootNameTable, KeyNames and GapNames blank in every cell, then keys 1 ... size named "a1" ...
// and gaps 0 ... size named "b0" ... . Cells of the triangle 0 <= k <= j <= size may keep older
// content: ComputeOptimalTree(size), which must come next, rewrites every one of them. The size
// must lie in 1 ... LargestSize.
void ResetStoresForSize(std::int32_t size);

// What the first reset does once, ahead of it: blanks the name table and the name stores and
// faults in the other tables. Must not run beside a Run.
void PrepareStores();

} // namespace obst
