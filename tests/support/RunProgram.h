#pragma once

#include <string>
#include <vector>

namespace obst::support {

struct ProgramOutcome {
    int Status = -1; // the exit status, or -1 when the program did not exit normally
    int Signal = 0;  // the signal that ended it, if one did
    std::string Out;
    std::string Err;
    double Seconds = 0;         // from the start to the end of the program, wall time
    long PeakKilobytes = 0;     // its largest resident set
};

// Runs the program with the arguments and the environment of this process, feeds it input on
// standard input and collects both of its output streams through pipes of its own, so that any
// number of calls may run at once.
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = {});

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

} // namespace obst::support
