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

// Zero-filled, as the product's stores are when the program starts.
std::unique_ptr<StoreSet> MakeStoreSet();

std::unique_ptr<StoreSet> CopyOfProductStores();

// Empty when the product's stores hold the same bytes as expected; else the first store and
// cell that differ.
std::string FirstDifferenceFromProduct(const StoreSet& expected);

} // namespace obst::reference
