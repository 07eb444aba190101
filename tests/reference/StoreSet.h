#pragma once

#include "Stores.h"

#include <memory>
#include <string>

namespace obst::reference {

// A set of the engine's eight stores: the reference engine's own, or a copy of the product's.
struct StoreSet {
    KeyNameStore KeyNames;
    GapNameStore GapNames;
    KeyWeightStore KeyWeights;
    GapWeightStore GapWeights;
    SquareTable<std::int32_t> WeightTable;
    SquareTable<std::int32_t> CostTable;
    SquareTable<std::int32_t> RootTable;
    SquareTable<TNodeName> RootNameTable;
};

// The eight stores of a set, or the product's own, to compare without copying.
struct StoreView {
    const KeyNameStore& KeyNames;
    const GapNameStore& GapNames;
    const KeyWeightStore& KeyWeights;
    const GapWeightStore& GapWeights;
    const SquareTable<std::int32_t>& WeightTable;
    const SquareTable<std::int32_t>& CostTable;
    const SquareTable<std::int32_t>& RootTable;
    const SquareTable<TNodeName>& RootNameTable;
};

StoreView ViewOf(const StoreSet& stores);
StoreView ProductStores();

// Zero-filled, as the product's stores are when the program starts.
std::unique_ptr<StoreSet> MakeStoreSet();

std::unique_ptr<StoreSet> CopyOfProductStores();

// Empty when both hold the same bytes; else the first store and cell that differ.
std::string FirstDifference(const StoreView& expected, const StoreView& actual);

} // namespace obst::reference
