#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace obst::support {

struct ProgramOutcome {
    int Status = -1; // the exit status, or -1 when the program did not exit normally
    int Signal = 0;  // the signal that ended it, if one did
    std::string Out;
    std::string Err;
    double Seconds = 0;     // from the start to the end of the program, wall time
    long PeakKilobytes = 0; // its largest resident set
};

// Runs the program with the arguments and the environment of this process, feeds it input on
// standard input and collects both of its output streams through pipes of its own, so that any
// number of calls may run at once.
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = {});

// A program started with its standard output on a pipe, read as the program writes it; killed
// when the object goes, if it still runs.
class RunningProgram {
public:
    // pipeBytes, where given, is what the pipe holds before the program's writes wait.
    RunningProgram(const std::string& program, const std::vector<std::string>& arguments, int pipeBytes = 0);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The next line of output, or nothing once the output has ended.
    std::optional<std::string> ReadLine();
    // The rest of the output, up to its end, and how the program ended; only once.
    ProgramOutcome Finish();
    bool HasExited();
    // The bytes the program wrote that wait in the pipe, unread.
    int Unread() const;
    pid_t Pid() const { return child_; }

private:
    pid_t child_ = 0;
    std::FILE* output_ = nullptr;
    bool exited_ = false;
    int waitStatus_ = 0;
};

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

} // namespace obst::support
