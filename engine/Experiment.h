#pragma once

#include "CostPassControl.h"
#include "Errors.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace obst {

// The result of one size of a Run.
struct GrowthPoint {
    std::int32_t Size;
    std::int32_t StepCount;
    std::int32_t Cube;

    friend bool operator==(const GrowthPoint&, const GrowthPoint&) = default;
};

using GrowthSink = std::function<void(const GrowthPoint&)>;

// A count larger than the stores can hold.
class ECountTooLarge : public EError {
public:
    explicit ECountTooLarge(std::int32_t count);
};

// Prepares the stores for one size of a Run: the reset tables and name stores as at the start
// of a size, the names of keys 1 ... size and gaps 0 ... size, and their weights drawn from the
// WeightGenerator below weightBound, all keys first. Table cells that ComputeOptimalTree(size)
// then writes may keep older content until it does.
void PrepareSize(std::int32_t size, std::int32_t weightBound);

// Does ahead of the first Run, on a thread of its own, the one-off work the first Run would do
// itself: blanks the name table, faults in the stores and the cost pass's copies and starts its
// threads. For programs that start long before their first Run, such as the window. A Run that
// starts meanwhile waits for it to end.
void PrepareRunsInBackground();

// The tree of a Run's last size, as the tables hold it for the whole range of keys: its
// weight, cost, root and the root's name.
struct TreeSummary {
    std::int32_t Size;
    std::int32_t Weight;
    std::int32_t Cost;
    std::int32_t Root;
    std::string RootName;
};

// The generator state a Run starts from: seed when one is given, else one from the clock.
std::uint32_t RunSeed(std::optional<std::uint32_t> seed);

// One Run: for every size 1 ... count, fresh names and weights drawn below weightBound, the
// tables of that size, and one GrowthPoint handed to the sink. The generator starts from
// RunSeed(seed); the settings choose how the costs are computed.
// Returns the tree of the last size, none when no size ran. A count above LargestSize is refused
// with ECountTooLarge before anything changes; a count of 0 or less runs no size. An exception
// from the sink ends the Run and reaches the caller.
std::optional<TreeSummary> RunExperiment(std::int32_t count, std::int32_t weightBound, const GrowthSink& sink,
                                         std::optional<std::uint32_t> seed = std::nullopt,
                                         const CostPassSettings& settings = {});

} // namespace obst
