#include "StoreSet.h"

#include <cstring>
#include <sstream>

namespace obst::reference {

namespace {

// Every store of a set beside the product's store of the same name: the one list that the copy
// and the comparison go through.
template <class Set, class Visit>
void VisitStorePairs(Set& set, Visit visit)
{
    visit("KeyNames", set.KeyNames, obst::KeyNames);
    visit("GapNames", set.GapNames, obst::GapNames);
    visit("KeyWeights", set.KeyWeights, obst::KeyWeights);
    visit("GapWeights", set.GapWeights, obst::GapWeights);
    visit("WeightTable", set.WeightTable, obst::WeightTable);
    visit("CostTable", set.CostTable, obst::CostTable);
    visit("RootTable", set.RootTable, obst::RootTable);
    visit("RootNameTable", set.RootNameTable, obst::RootNameTable);
}

// The stores are arrays of padding-free elements, so equal bytes mean equal stores. An index
// counts from firstIndex.
template <class Element, std::size_t Count>
std::string DifferenceIn(const std::string& name, std::int32_t firstIndex, const std::array<Element, Count>& expected,
                         const std::array<Element, Count>& actual)
{
    if (std::memcmp(&expected, &actual, sizeof expected) == 0) {
        return {};
    }
    for (std::size_t index = 0; index < Count; ++index) {
        if (std::memcmp(&expected[index], &actual[index], sizeof(Element)) != 0) {
            std::ostringstream text;
            text << name << "[" << static_cast<std::int64_t>(index) + firstIndex << "]";
            if constexpr (std::is_same_v<Element, std::int32_t>) {
                text << ": " << expected[index] << " expected, " << actual[index] << " found";
            }
            return text.str();
        }
    }
    return {};
}

template <class Element, std::int32_t First, std::int32_t Last>
std::string DifferenceIn(const std::string& name, const IndexedStore<Element, First, Last>& expected,
                         const IndexedStore<Element, First, Last>& actual)
{
    return DifferenceIn(name, First, expected.All(), actual.All());
}

// A table, the product's as it is or one of its tables of numbers.
template <class Cell, class Table>
std::string DifferenceIn(const std::string& name, const SquareTable<Cell>& expected, const Table& actual)
{
    for (std::size_t row = 0; row < TableExtent; ++row) {
        const std::string cell = DifferenceIn(name + "[" + std::to_string(row) + "]", 0, expected[row],
                                              actual[static_cast<std::int32_t>(row)]);
        if (!cell.empty()) {
            return cell;
        }
    }
    return {};
}

template <class Store>
void CopyStore(Store& store, const Store& product)
{
    store = product;
}

// The product's tables of numbers keep their rows among each other's.
template <auto Row>
void CopyStore(SquareTable<std::int32_t>& store, const NumberTable<Row>& product)
{
    for (std::size_t row = 0; row < TableExtent; ++row) {
        store[row] = product[static_cast<std::int32_t>(row)];
    }
}

} // namespace

std::unique_ptr<StoreSet> MakeStoreSet()
{
    return std::make_unique<StoreSet>();
}

std::unique_ptr<StoreSet> CopyOfProductStores()
{
    auto copy = MakeStoreSet();
    VisitStorePairs(*copy, [](const char*, auto& store, const auto& product) { CopyStore(store, product); });
    return copy;
}

std::string FirstDifferenceFromProduct(const StoreSet& expected)
{
    std::string difference;
    VisitStorePairs(expected, [&](const char* name, const auto& store, const auto& product) {
        if (difference.empty()) {
            difference = DifferenceIn(name, store, product);
        }
    });
    return difference;
}

} // namespace obst::reference
