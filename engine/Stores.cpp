#include "Stores.h"

#include <algorithm>

namespace obst {

KeyNameStore KeyNames{};
GapNameStore GapNames{};
KeyWeightStore KeyWeights{};
GapWeightStore GapWeights{};
SquareTable<std::int32_t> WeightTable{};
SquareTable<std::int32_t> CostTable{};
SquareTable<std::int32_t> RootTable{};
SquareTable<TNodeName> RootNameTable{};

void AssignName(TNodeName& name, std::string_view text)
{
    const std::size_t length = std::min(text.size(), name.Characters.size());
    name.Length = static_cast<std::uint8_t>(length);
    std::copy_n(text.begin(), length, name.Characters.begin());
}

void CopyName(TNodeName& target, const TNodeName& source)
{
    AssignName(target, NameText(source));
}

std::string_view NameText(const TNodeName& name)
{
    const std::size_t length = std::min<std::size_t>(name.Length, name.Characters.size());
    return {name.Characters.data(), length};
}

} // namespace obst
