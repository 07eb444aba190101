/*
 * Starts other programs for tests and collects their output and how they ended. RunProgram runs
 * one to its end, feeding its input and draining both outputs in a single poll loop so that
 * neither side blocks the other. RunningProgram keeps one alive while the caller reads its output
 * line by line, then finishes it or kills it on destruction. Both start the child through Spawn
 * and decode its wait status with NoteEnd.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <sstream>
#include <system_error>

namespace obst::support {

namespace {

// A pipe whose ends close with it.
struct Pipe {
    Pipe()
    {
        // Close-on-exec keeps these ends out of the child, which gets only the copies made by
        // dup2. If it inherited the write end of its own input, it would never see that input end.
        if (pipe2(ends.data(), O_CLOEXEC) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe2");
        }
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int Read() const { return ends[0]; }
    int Write() const { return ends[1]; }
    void CloseRead() { Close(ends[0]); }
    void CloseWrite() { Close(ends[1]); }

    // The -1 marks an end as closed, so closing twice does nothing and poll skips the entry.
    static void Close(int& end)
    {
        if (end >= 0) {
            close(end);
            end = -1;
        }
    }

    std::array<int, 2> ends{-1, -1};
};

// Starts the program with the given ends as its standard streams.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, int in, int out, int err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);

    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers refer into words, which must not change until the program has been started.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // The program starts with the signals' default actions, as from a terminal, whatever this
    // process was started with: a test runner in the background ignores Ctrl-C.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    const int spawnError = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error instead of setting errno, so the cleanup above cannot
    // overwrite it.
    if (spawnError != 0) {
        throw std::system_error(spawnError, std::generic_category(), "cannot start " + program);
    }
    return child;
}

// How the program ended, from its wait status.
void NoteEnd(int waitStatus, ProgramOutcome& outcome)
{
    // Exit code 3 sets Status to 3; death by SIGKILL sets Signal to 9. The other field keeps its
    // initial value.
    if (WIFEXITED(waitStatus)) {
        outcome.Status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        outcome.Signal = WTERMSIG(waitStatus);
    }
}

} // namespace

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& input)
{
    Pipe in;
    Pipe out;
    Pipe err;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = Spawn(program, arguments, in.Read(), out.Write(), err.Write());
    // This process must drop its copies of the child's ends: while it held a write end, reading
    // that output would never reach the end.
    in.CloseRead();
    out.CloseWrite();
    err.CloseWrite();
    // Writes to a program that stopped reading fail with EPIPE rather than end this process.
    std::signal(SIGPIPE, SIG_IGN);
    // A large blocking write could wait for a child that is itself waiting for its output to be
    // read.
    fcntl(in.Write(), F_SETFL, O_NONBLOCK);

    ProgramOutcome outcome;
    std::size_t written = 0;
    // With nothing to send, closing at once lets the program see the end of its input.
    if (input.empty()) {
        in.CloseWrite();
    }
    std::array<char, 65536> buffer{};
    while (out.Read() >= 0 || err.Read() >= 0) {
        std::array<pollfd, 3> waits = {{{out.Read(), POLLIN, 0}, {err.Read(), POLLIN, 0}, {in.Write(), POLLOUT, 0}}};
        if (poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        for (auto [pipe, text] : {std::pair{&out, &outcome.Out}, std::pair{&err, &outcome.Err}}) {
            const pollfd& wait = pipe == &out ? waits[0] : waits[1];
            // A hang-up can come with data still in the pipe, so it leads to a read; only a read
            // of 0 or a real error closes the end.
            if (wait.fd >= 0 && (wait.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t count = read(pipe->Read(), buffer.data(), buffer.size());
                if (count > 0) {
                    text->append(buffer.data(), static_cast<std::size_t>(count));
                } else if (count == 0 || errno != EINTR) {
                    pipe->CloseRead();
                }
            }
        }
        if (waits[2].fd >= 0 && (waits[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t count = write(in.Write(), input.data() + written, input.size() - written);
            if (count > 0) {
                written += static_cast<std::size_t>(count);
            }
            // A full pipe or an interrupted call is tried again on the next round. Any other
            // error, such as EPIPE, ends the feeding, and so does the last byte sent.
            if ((count < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                in.CloseWrite();
            }
        }
    }
    // The program may have closed its outputs while still reading; without this it could wait for
    // input forever, and the wait below with it.
    in.CloseWrite();

    int waitStatus = 0;
    rusage usage{};
    // wait4 reports the usage of this child alone, where getrusage would combine all children
    // waited for.
    while (wait4(child, &waitStatus, 0, &usage) < 0 && errno == EINTR) {}
    outcome.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.PeakKilobytes = usage.ru_maxrss;
    NoteEnd(waitStatus, outcome);
    return outcome;
}

// The program reads an empty input and shares this process's standard error; only its output is
// captured. A pipeBytes of 0 keeps the default pipe size.
RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments, int pipeBytes)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    if (pipeBytes > 0 && fcntl(ends[0], F_SETPIPE_SZ, pipeBytes) < 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        close(ends[0]);
        close(ends[1]);
        throw std::system_error(error, std::generic_category(), "F_SETPIPE_SZ");
    }
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    try {
        child_ = Spawn(program, arguments, input, ends[1], STDERR_FILENO);
    } catch (...) {
        close(ends[0]);
        close(ends[1]);
        close(input);
        throw;
    }
    close(ends[1]);
    close(input);
    // The stream now owns the read end; fclose in the destructor closes it.
    output_ = fdopen(ends[0], "r");
}

RunningProgram::~RunningProgram()
{
    // A child already waited for must not be killed: its process number may belong to another
    // program by now.
    if (!HasExited()) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    std::fclose(output_);
}

// Blocks until a whole line arrives. Text at the end of the output without a newline is read but
// not returned as a line.
std::optional<std::string> RunningProgram::ReadLine()
{
    std::string line;
    for (int character = std::fgetc(output_); character != EOF; character = std::fgetc(output_)) {
        if (character == '\n') {
            return line;
        }
        line += static_cast<char>(character);
    }
    return std::nullopt;
}

ProgramOutcome RunningProgram::Finish()
{
    ProgramOutcome outcome;
    // Reads to the end before waiting, since a program blocked on a full pipe would never exit.
    // Out holds only what ReadLine has not taken.
    for (int character = std::fgetc(output_); character != EOF; character = std::fgetc(output_)) {
        outcome.Out += static_cast<char>(character);
    }
    while (!exited_ && waitpid(child_, &waitStatus_, 0) < 0 && errno == EINTR) {}
    exited_ = true;
    NoteEnd(waitStatus_, outcome);
    return outcome;
}

bool RunningProgram::HasExited()
{
    if (!exited_) {
        // waitpid gives 0 while the child runs. Once it has returned the child, exited_ stops
        // further calls, and waitStatus_ is kept for Finish.
        exited_ = waitpid(child_, &waitStatus_, WNOHANG) == child_;
    }
    return exited_;
}

// Counts the bytes still in the pipe, not those the stream has already buffered.
int RunningProgram::Unread() const
{
    int bytes = 0;
    if (ioctl(fileno(output_), FIONREAD, &bytes) != 0) {
        throw std::system_error(errno, std::generic_category(), "FIONREAD");
    }
    return bytes;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines.
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace obst::support
