#pragma once

#include "Experiment.h"
#include "StoreSet.h"

#include <cstdint>

// The experiment engine transcribed plainly, step by step, on stores of its own and with
// helpers of its own: the oracle the product engine is checked and timed against. Only the
// layout of the stores and the GrowthPoint it hands on are the product's.
namespace obst::reference {

// Resets the stores as every size begins, then names and draws the weights of size keys and
// size + 1 gaps from generator.
void PrepareSize(StoreSet& stores, std::int32_t size, std::int32_t weightBound, std::uint32_t& generator);

std::int32_t ComputeOptimalTree(StoreSet& stores, std::int32_t size, std::int32_t& bestRoot);

// A whole Run from the given seed; count must not exceed LargestSize.
void RunExperiment(StoreSet& stores, std::int32_t count, std::int32_t weightBound, const GrowthSink& sink,
                   std::uint32_t seed);

} // namespace obst::reference
