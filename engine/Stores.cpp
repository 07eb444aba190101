#include "Stores.h"

#include <algorithm>
#include <charconv>

namespace obst {

KeyNameStore KeyNames{};
GapNameStore GapNames{};
KeyWeightStore KeyWeights{};
GapWeightStore GapWeights{};
SquareTable<std::int32_t> WeightTable{};
SquareTable<std::int32_t> CostTable{};
SquareTable<std::int32_t> RootTable{};
SquareTable<TNodeName> RootNameTable{};

TNodeName BlankName()
{
    TNodeName name{};
    name.Length = ' ';
    name.Characters.fill(' ');
    return name;
}

void AssignName(TNodeName& name, std::string_view text)
{
    const std::size_t length = std::min(text.size(), name.Characters.size());
    name.Length = static_cast<std::uint8_t>(length);
    std::copy_n(text.begin(), length, name.Characters.begin());
}

std::string_view NameText(const TNodeName& name)
{
    const std::size_t length = std::min<std::size_t>(name.Length, name.Characters.size());
    return {name.Characters.data(), length};
}

void AssignNodeName(TNodeName& name, char letter, std::int32_t number)
{
    char text[16] = {letter};
    const char* end = std::to_chars(text + 1, text + sizeof text, number).ptr;
    AssignName(name, std::string_view(text, static_cast<std::size_t>(end - text)));
}

} // namespace obst
