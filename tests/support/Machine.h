#pragma once

#include <string>

namespace obst::support {

// The machine a benchmark runs on, for its figures: the processor's model, its clock as the
// kernel last saw it, the processors this process may use, and the instruction set and vector
// width the engine chose here for each kind of cost pass, so that figures from two machines are
// never read as from one. Where no Run of this process has made the choice yet, it runs the
// sizes the engine measures it on first, over the stores' contents.
std::string MachineDescription();

} // namespace obst::support
