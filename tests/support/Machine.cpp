#include "Machine.h"

#include "CostPassControl.h"

#include <fstream>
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

// The vector width of a Highway x86 target, from its name.
std::string WidthOf(const std::string& target)
{
    return target.starts_with("AVX3")   ? "512-bit"
           : target.starts_with("AVX2") ? "256-bit"
           : target == "SCALAR"         ? "32-bit"
                                        : "128-bit";
}

} // namespace

std::string MachineDescription()
{
    return "machine: " + CpuInfo("model name") + " at " + CpuInfo("cpu MHz") + " MHz, " +
           std::to_string(DefaultCostPassThreads()) + " processors usable; cost pass on " + CostPassTargetName() +
           " (" + WidthOf(CostPassTargetName()) + " vectors)";
}

} // namespace obst::support
