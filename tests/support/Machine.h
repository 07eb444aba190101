#pragma once

#include <string>

namespace obst::support {

// The machine a benchmark runs on, for its figures: the processor's model, its clock as the
// kernel last saw it, the processors this process may use, and the instruction set the cost
// pass takes here, so that figures from two machines are never read as from one.
std::string MachineDescription();

} // namespace obst::support
