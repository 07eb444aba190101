/*
 * Creates, copies and compares sets of the eight stores. A StoreView only refers to stores, so
 * FirstDifference can compare a set with the engine's globals without copying either. It goes
 * store by store through the DifferenceIn overloads, which compare whole arrays first and search
 * for the differing cell only when the bytes are unequal.
 */
#include "StoreSet.h"

#include <cstring>
#include <sstream>

namespace obst::reference {

namespace {

// The stores are arrays of padding-free elements, so equal bytes mean equal stores.
template <class Element, std::size_t Count>
std::string DifferenceIn(const char* name, std::int32_t firstIndex, const std::array<Element, Count>& expected,
                         const std::array<Element, Count>& actual)
{
    if (std::memcmp(&expected, &actual, sizeof expected) == 0) {
        return {};
    }
    // Reports the index as the store's users write it: with firstIndex 1, a difference at array
    // position 2 is shown as [3].
    for (std::size_t index = 0; index < Count; ++index) {
        if (std::memcmp(&expected[index], &actual[index], sizeof(Element)) != 0) {
            std::ostringstream text;
            text << name << "[" << static_cast<std::int64_t>(index) + firstIndex << "]";
            return text.str();
        }
    }
    return {};
}

// Finds the first differing row through the array overload and puts the row's index in front of
// the cell text that it returns.
template <class Cell>
std::string DifferenceIn(const char* name, const SquareTable<Cell>& expected, const SquareTable<Cell>& actual)
{
    if (std::memcmp(&expected, &actual, sizeof expected) == 0) {
        return {};
    }
    for (std::size_t row = 0; row < TableExtent; ++row) {
        const std::string cell = DifferenceIn("", 0, expected[row], actual[row]);
        if (!cell.empty()) {
            std::ostringstream text;
            text << name << "[" << row << "]" << cell;
            return text.str();
        }
    }
    return {};
}

} // namespace

// The view holds references, so the set must outlive it.
StoreView ViewOf(const StoreSet& stores)
{
    // The order must follow StoreView's fields: tables of the same type would swap without a
    // compile error.
    return {stores.KeyNames,    stores.GapNames,  stores.KeyWeights, stores.GapWeights,
            stores.WeightTable, stores.CostTable, stores.RootTable,  stores.RootNameTable};
}

// A live view: it shows what the engine writes later. Use CopyOfProductStores to keep the contents
// of one moment.
StoreView ProductStores()
{
    return {obst::KeyNames,    obst::GapNames,  obst::KeyWeights, obst::GapWeights,
            obst::WeightTable, obst::CostTable, obst::RootTable,  obst::RootNameTable};
}

std::unique_ptr<StoreSet> MakeStoreSet()
{
    // make_unique value-initializes the set, which is what zeroes it; make_unique_for_overwrite
    // would leave the integers unset.
    return std::make_unique<StoreSet>();
}

std::unique_ptr<StoreSet> CopyOfProductStores()
{
    auto copy = MakeStoreSet();
    copy->KeyNames = obst::KeyNames;
    copy->GapNames = obst::GapNames;
    copy->KeyWeights = obst::KeyWeights;
    copy->GapWeights = obst::GapWeights;
    copy->WeightTable = obst::WeightTable;
    copy->CostTable = obst::CostTable;
    copy->RootTable = obst::RootTable;
    copy->RootNameTable = obst::RootNameTable;
    return copy;
}

// The order of the list decides which store is named when several differ, so a wrong weight is
// reported before the costs that follow from it. All eight comparisons run before the loop starts,
// even if the first already differs.
std::string FirstDifference(const StoreView& expected, const StoreView& actual)
{
    for (const std::string& difference : {
             DifferenceIn("KeyNames", KeyNameStore::FirstIndex, expected.KeyNames.All(), actual.KeyNames.All()),
             DifferenceIn("GapNames", GapNameStore::FirstIndex, expected.GapNames.All(), actual.GapNames.All()),
             DifferenceIn("KeyWeights", KeyWeightStore::FirstIndex, expected.KeyWeights.All(), actual.KeyWeights.All()),
             DifferenceIn("GapWeights", GapWeightStore::FirstIndex, expected.GapWeights.All(), actual.GapWeights.All()),
             DifferenceIn("WeightTable", expected.WeightTable, actual.WeightTable),
             DifferenceIn("CostTable", expected.CostTable, actual.CostTable),
             DifferenceIn("RootTable", expected.RootTable, actual.RootTable),
             DifferenceIn("RootNameTable", expected.RootNameTable, actual.RootNameTable),
         }) {
        if (!difference.empty()) {
            return difference;
        }
    }
    return {};
}

} // namespace obst::reference
