// obst-growth-reference-run COUNT RANDOMIZE SEED: a whole Run of the plain reference engine, for
// timing whole processes against obst-growth-run. Prints the runner's tree line of the last
// size, so that the two can be checked to agree.

#include "ReferenceEngine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

template <class Number>
bool Parse(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

int main(int argc, char* argv[])
{
    std::int32_t count = 0;
    std::int32_t weightBound = 0;
    std::uint32_t seed = 0;
    if (argc != 4 || !Parse(argv[1], count) || !Parse(argv[2], weightBound) || !Parse(argv[3], seed) || count < 1 ||
        count > obst::LargestSize) {
        std::fprintf(stderr, "Usage: obst-growth-reference-run COUNT RANDOMIZE SEED, COUNT in 1 ... %d\n",
                     obst::LargestSize);
        return 2;
    }
    const auto stores = obst::reference::MakeStoreSet();
    obst::reference::RunExperiment(
        *stores, count, weightBound, [](const obst::GrowthPoint&) {}, seed);
    const obst::TNodeName& name = stores->RootNameTable[0][count];
    std::printf("# tree size=%d weight=%d cost=%d root=%d name=%.*s\n", count, stores->WeightTable[0][count],
                stores->CostTable[0][count], stores->RootTable[0][count],
                static_cast<int>(std::min<std::uint8_t>(name.Length, 5)), name.Characters.data());
    return 0;
}
