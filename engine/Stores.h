#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace obst {

// The largest number of keys the stores hold; tables are indexed 0 ... LargestSize.
inline constexpr std::int32_t LargestSize = 999;
inline constexpr std::size_t TableExtent = LargestSize + 1;

// The name of a key or a gap: a length byte and room for five characters.
struct TNodeName {
    std::uint8_t Length;
    std::array<char, 5> Characters;
};
static_assert(sizeof(TNodeName) == 6, "a node name is exactly six bytes");

// Writes the length and the first five characters of text at most; later bytes keep their value.
void AssignName(TNodeName& name, std::string_view text);
std::string_view NameText(const TNodeName& name);
// Assigns the letter followed by the number in decimal, such as "a12".
void AssignNodeName(TNodeName& name, char letter, std::int32_t number);

// A fixed array indexed First ... Last. Builds with _GLIBCXX_ASSERTIONS (debug and sanitizer
// builds) check every index, here and in the tables.
template <class Element, std::int32_t First, std::int32_t Last>
class IndexedStore {
public:
    static constexpr std::int32_t FirstIndex = First;

    Element& operator[](std::int32_t index) { return elements_[Offset(index)]; }
    const Element& operator[](std::int32_t index) const { return elements_[Offset(index)]; }

    std::array<Element, Last - First + 1>& All() { return elements_; }
    const std::array<Element, Last - First + 1>& All() const { return elements_; }

private:
    // An index below First wraps to a huge offset, which the checked builds catch.
    static std::size_t Offset(std::int32_t index)
    {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(index) - static_cast<std::uint32_t>(First));
    }

    std::array<Element, Last - First + 1> elements_;
};

// Square tables, row first: Table[k][j] is row k, column j.
template <class Cell>
using SquareTable = std::array<std::array<Cell, TableExtent>, TableExtent>;

using KeyNameStore = IndexedStore<TNodeName, 1, LargestSize>;
using GapNameStore = IndexedStore<TNodeName, 0, LargestSize>;
using KeyWeightStore = IndexedStore<std::int32_t, 1, LargestSize>;
using GapWeightStore = IndexedStore<std::int32_t, 0, LargestSize>;

// The tables start on huge pages, so that the kernel may back them with huge pages.
inline constexpr std::size_t HugePageBytes = 2 * 1024 * 1024;

using TableRow = std::array<std::int32_t, TableExtent>;

// Row k of each of the three tables of numbers, together: a small Run's rows then lie in one
// huge page, not in one of each table, which the kernel zeroes first (about 0.1 ms each).
struct NumberRows {
    TableRow Weights;
    TableRow Costs;
    TableRow Roots;
};

// Whole huge pages: the kernel backs a huge page only where the program's memory holds all of it.
struct alignas(HugePageBytes) NumberTableRows {
    std::array<NumberRows, TableExtent> Rows;
};

// A table of numbers, row first: Table[k][j] is row k, column j.
template <TableRow NumberRows::*Row>
struct NumberTable {
    TableRow& operator[](std::int32_t k) const;
};

// The engine's stores: static, zero at start, alive for the whole program.
extern KeyNameStore KeyNames;
extern GapNameStore GapNames;
extern KeyWeightStore KeyWeights;
extern GapWeightStore GapWeights;
extern NumberTableRows NumberTables;
inline constexpr NumberTable<&NumberRows::Weights> WeightTable{};
inline constexpr NumberTable<&NumberRows::Costs> CostTable{};
inline constexpr NumberTable<&NumberRows::Roots> RootTable{};
extern SquareTable<TNodeName> RootNameTable;

// The checked builds check k, as std::array checks every index; a negative one wraps to a huge
// index.
template <TableRow NumberRows::*Row>
TableRow& NumberTable<Row>::operator[](std::int32_t k) const
{
    return NumberTables.Rows[static_cast<std::size_t>(k)].*Row;
}

// Asks the kernel to back the huge pages that hold the bytes from start, which must start on
// one, with huge pages when they are first touched: a first Run then takes a few page faults
// instead of thousands. Only a request: without transparent huge pages nothing changes.
void AdviseHugePages(void* start, std::size_t bytes);

// Faults in the pages of the memory from start ahead of its first use, without changing it, so
// that a Run does not stop at every page it touches first: in one call, a page costs a fraction
// of a trap. Only a request: a kernel that cannot leaves the pages to be faulted in when touched.
void FaultIn(void* start, std::size_t bytes);

// How far memory of the same layout, used from its start outward, is faulted in: each call that
// reaches past it faults in the next steps at once, in every region alike, so that most calls make
// none and a trap a page becomes a call a step.
class FaultedExtent {
public:
    FaultedExtent(std::size_t step, std::size_t limit) : step_(step), limit_(limit) {}

    template <class... Regions>
    void Reach(std::size_t through, Regions*... regions)
    {
        if (through <= bytes_) {
            return;
        }
        const std::size_t end = std::min(limit_, (through + step_ - 1) / step_ * step_);
        (FaultIn(reinterpret_cast<std::byte*>(regions) + bytes_, end - bytes_), ...);
        bytes_ = end;
    }

private:
    std::size_t step_;
    std::size_t limit_;
    std::size_t bytes_ = 0;
};

// A blank name: every byte, the length included, is this one.
inline constexpr char BlankNameByte = ' ';
TNodeName BlankName();

// Gives cell (k, j) its root and the root's name, whole: past a name's length its slot holds
// blanks, as a reset cell does.
inline void WriteCellRoot(std::int32_t k, std::int32_t j, std::int32_t root, const TNodeName& name)
{
    RootTable[k][j] = root;
    RootNameTable[k][j] = name;
}

} // namespace obst
