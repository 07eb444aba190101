#include "Machine.h"

#include "CostPassControl.h"
#include "Experiment.h"
#include "OptimalTree.h"
#include "Stores.h"

#include <fstream>
#include <optional>
#include <string>

namespace obst::support {

namespace {

// The value of the first "name : value" line of /proc/cpuinfo with that name.
std::string CpuInfo(const std::string& name)
{
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);) {
        if (line.starts_with(name)) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos && line.find_first_not_of(" \t", name.size()) == colon) {
                return line.substr(line.find_first_not_of(' ', colon + 1));
            }
        }
    }
    return "unknown";
}

// The variant the engine chose for a kind of pass, after the sizes it measures its choice on if
// no Run of this process reached them: weights of the bound take that kind of pass.
std::string ChoiceOf(CostPassKind kind, std::int32_t weightBound)
{
    std::int32_t bestRoot = 1;
    for (std::int32_t size = CostPassCalibrationSize; !ChosenCostPassVariant(kind) && size <= LargestSize; ++size) {
        PrepareSize(size, weightBound);
        ComputeOptimalTree(size, bestRoot);
    }
    const std::optional<CostPassVariant> chosen = ChosenCostPassVariant(kind);
    return chosen ? CostPassVariantName(*chosen) : "none chosen";
}

} // namespace

std::string MachineDescription()
{
    return "machine: " + CpuInfo("model name") + " at " + CpuInfo("cpu MHz") + " MHz, " +
           std::to_string(DefaultCostPassThreads()) + " processors usable; cost pass on " +
           ChoiceOf(CostPassKind::Packed, 20) + " (exact pass: " + ChoiceOf(CostPassKind::Exact, -1) + ")";
}

} // namespace obst::support
