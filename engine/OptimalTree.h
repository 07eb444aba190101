#pragma once

#include "CostPassControl.h"

#include <cstdint>

namespace obst {

// The best cost every non-diagonal cell starts from.
inline constexpr std::int32_t CostCeiling = 1'000'000;

// Fills the cells 0 <= k <= j <= size of the four tables from the names and weights of
// keys 1 ... size and gaps 0 ... size, and returns how many candidate roots it evaluated:
// size * (size + 1) * (size + 2) / 6. bestRoot is the Run's best root so far; a cell whose
// candidates all cost CostCeiling or more keeps it as its root. The size must lie in
// 1 ... LargestSize, the caller checks it, and the stores must have been reset for it
// (ResetStoresForSize), whose triangle this fills. The settings choose how the costs are
// computed, not what they are.
std::int32_t ComputeOptimalTree(std::int32_t size, std::int32_t& bestRoot, const CostPassSettings& settings = {});

} // namespace obst
