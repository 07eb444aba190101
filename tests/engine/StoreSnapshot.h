/*
 * Copies the engine's global stores into one heap object, so that a test can take a snapshot
 * before and after a call and compare the two byte for byte.
 */
#pragma once

#include "Stores.h"

#include <cstring>
#include <memory>

namespace obst::testing {

// A copy of all eight stores, to tell whether anything changed.
struct StoreSnapshot {
    KeyNameStore KeyNames;
    GapNameStore GapNames;
    KeyWeightStore KeyWeights;
    GapWeightStore GapWeights;
    SquareTable<std::int32_t> WeightTable;
    SquareTable<std::int32_t> CostTable;
    SquareTable<std::int32_t> RootTable;
    SquareTable<TNodeName> RootNameTable;

    static std::unique_ptr<StoreSnapshot> Take()
    {
        auto snapshot = std::make_unique<StoreSnapshot>();
        // The obst:: prefix is needed here: inside the struct a plain KeyNames names the member,
        // not the global store.
        snapshot->KeyNames = obst::KeyNames;
        snapshot->GapNames = obst::GapNames;
        snapshot->KeyWeights = obst::KeyWeights;
        snapshot->GapWeights = obst::GapWeights;
        snapshot->WeightTable = obst::WeightTable;
        snapshot->CostTable = obst::CostTable;
        snapshot->RootTable = obst::RootTable;
        snapshot->RootNameTable = obst::RootNameTable;
        return snapshot;
    }

    // Cells beyond the size in use count too, so a stray write anywhere in the stores makes two
    // snapshots differ.
    friend bool operator==(const StoreSnapshot& a, const StoreSnapshot& b)
    {
        // All members are padding-free arrays of bytes and integers.
        return std::memcmp(&a, &b, sizeof(StoreSnapshot)) == 0;
    }
};

} // namespace obst::testing
