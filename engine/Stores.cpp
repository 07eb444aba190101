#include "Stores.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace obst {

KeyNameStore KeyNames{};
GapNameStore GapNames{};
KeyWeightStore KeyWeights{};
GapWeightStore GapWeights{};
NumberTableRows NumberTables{};
alignas(HugePageBytes) SquareTable<TNodeName> RootNameTable{};

void FaultIn(void* start, std::size_t bytes)
{
    // The kernel takes whole pages from a page's start, and the stores start anywhere: the
    // pages that hold the bytes are asked for, which leaves every byte as it was.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes + page - 1) / page * page;
    if (bytes > 0) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
}

void AdviseHugePages(void* start, std::size_t bytes)
{
    // The last huge page is advised whole, so that it can be one: what follows in it is other
    // static data, which may share it. A refusal leaves ordinary pages, which work the same.
    const std::size_t pages = (bytes + HugePageBytes - 1) / HugePageBytes;
    madvise(start, pages * HugePageBytes, MADV_HUGEPAGE);
}

TNodeName BlankName()
{
    TNodeName name{};
    name.Length = BlankNameByte;
    name.Characters.fill(BlankNameByte);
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
