#include "StoreReset.h"

#include "Stores.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace obst {

namespace {

// The rule: the stores must read as if every size had reset the five stores in full, 14 MB a
// size. Only cells that may differ from their reset value need writing, so this unit keeps
// track of them.
//
// Invariant between sizes, once Blanked: outside the triangle 0 <= k <= j <= DirtyExtent the
// three reset tables hold their reset values; key slots 1 ... NamedExtent and gap slots
// 0 ... NamedExtent hold their names (the name of a slot never changes), every other slot
// blanks. The triangle of DirtyExtent is the one ComputeOptimalTree fills after the reset.
// Before the first size the stores hold zeros, and zero is not blank: the name table and the
// name stores are blanked in full once.
struct ResetState {
    bool Blanked = false;
    std::int32_t DirtyExtent = 0;
    std::int32_t NamedExtent = -1;
    // How far the tables of numbers are faulted in.
    FaultedExtent Faulted{HugePageBytes, sizeof NumberTables};
};
ResetState State;

void BlankOnce()
{
    if (State.Blanked) {
        return;
    }
    // Huge pages save faults and, as a size's rows lie pages apart, address translations: the
    // name table is written whole here, and the first huge page of the tables of numbers
    // already holds the rows of a Run of 173 keys.
    AdviseHugePages(&RootNameTable, sizeof RootNameTable);
    AdviseHugePages(&NumberTables, sizeof NumberTables);
    // Blank names are one byte repeated, so the table blanks as one run of bytes: the C
    // library's fill writes it several times faster than a loop of six-byte names.
    static_assert(std::is_trivially_copyable_v<TNodeName>);
    std::memset(&RootNameTable, BlankNameByte, sizeof RootNameTable);
    const TNodeName blank = BlankName();
    KeyNames.All().fill(blank);
    GapNames.All().fill(blank);
    State.Blanked = true;
}

// A size writes its triangle of each table of numbers, and every page of their rows 0 ... size
// holds some of it, a row being shorter than a page: the pages a size reaches first are faulted
// in together, a huge page at a time, a call instead of a trap a page, and none for most sizes.
void FaultInTriangles(std::int32_t size)
{
    State.Faulted.Reach(static_cast<std::size_t>(size + 1) * sizeof(NumberRows), &NumberTables);
}

void ResetTablesOutside(std::int32_t size)
{
    const TNodeName blank = BlankName();
    for (std::int32_t k = 0; k <= State.DirtyExtent; ++k) {
        for (std::int32_t j = std::max(k, size + 1); j <= State.DirtyExtent; ++j) {
            WeightTable[k][j] = 0;
            CostTable[k][j] = 0;
            RootNameTable[k][j] = blank;
        }
    }
    State.DirtyExtent = size;
}

void NameSlots(std::int32_t size)
{
    const TNodeName blank = BlankName();
    for (std::int32_t k = size + 1; k <= State.NamedExtent; ++k) {
        KeyNames[k] = blank;
        GapNames[k] = blank;
    }
    for (std::int32_t k = State.NamedExtent + 1; k <= size; ++k) {
        if (k >= 1) {
            AssignNodeName(KeyNames[k], 'a', k);
        }
        AssignNodeName(GapNames[k], 'b', k);
    }
    State.NamedExtent = size;
}

} // namespace

void PrepareStores()
{
    BlankOnce();
    FaultInTriangles(LargestSize);
}

void ResetStoresForSize(std::int32_t size)
{
    BlankOnce();
    FaultInTriangles(size);
    ResetTablesOutside(size);
    NameSlots(size);
}

} // namespace obst
