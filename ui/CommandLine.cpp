#include "CommandLine.h"

#include "ErrorText.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace obst {

std::string_view TArguments::Name() const
{
    const std::string_view argument = Argument();
    return argument.starts_with("--") ? argument.substr(0, argument.find('=')) : argument;
}

std::string_view TArguments::Value()
{
    const std::string_view argument = Argument();
    if (const std::string_view name = Name(); name.size() < argument.size()) {
        return argument.substr(name.size() + 1);
    }
    if (index_ + 1 >= arguments_.size()) {
        throw EUsageError("Option " + std::string(argument) + " needs a value");
    }
    return arguments_[++index_];
}

namespace {

// The handler may run on any thread, so what it notes is kept in lock-free atomics: a volatile
// sig_atomic_t is safe within one thread only.
std::atomic<int> StopSignal = 0;
// When the first stop signal came, in nanoseconds on the monotonic clock; 0 before.
std::atomic<std::int64_t> FirstStopTime = 0;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free);

// A stop signal that comes again this long after the first ends the program at once, where its
// output waits on a pipe nobody reads. Sooner it is the same stop: timeout(1) sends its signal
// twice, and a closed terminal's hang-up comes from the kernel and from the shell.
constexpr std::int64_t ForcingNanoseconds = 1'000'000'000;

void NoteStopSignal(int signal)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t time = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    std::int64_t first = 0;
    if (FirstStopTime.compare_exchange_strong(first, time)) {
        StopSignal.store(signal, std::memory_order_relaxed);
    } else if (time - first >= ForcingNanoseconds) {
        // Blocked while this handler runs, the signal takes its default action as it returns.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

} // namespace

TStopSignals::TStopSignals()
{
    for (std::size_t index = 0; index < Numbers.size(); ++index) {
        sigaction(Numbers[index], nullptr, &earlier_[index]);
        if (earlier_[index].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction noting {};
        noting.sa_handler = NoteStopSignal;
        sigemptyset(&noting.sa_mask);
        // A write to a full pipe goes on where it was instead of failing.
        noting.sa_flags = SA_RESTART;
        sigaction(Numbers[index], &noting, nullptr);
    }
}

TStopSignals::~TStopSignals()
{
    for (std::size_t index = 0; index < Numbers.size(); ++index) {
        sigaction(Numbers[index], &earlier_[index], nullptr);
    }
    EndIfStopped();
}

void TStopSignals::EndIfStopped()
{
    const int signal = StopSignal.load(std::memory_order_relaxed);
    if (signal == 0) {
        return;
    }
    if (std::fflush(stdout) != 0) {
        WriteErrorLine(std::string("Could not write to standard output: ") + std::strerror(errno));
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

int RunCommandLine(std::string_view usage, const std::function<int()>& work)
{
    // Past a file-size limit (ulimit -f) a write then fails and is reported like a full disk,
    // where the signal's default would end the program without a word of its own.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return work();
    } catch (const EUsageError& error) {
        WriteErrorLine(error.Message());
        std::fwrite(usage.data(), 1, usage.size(), stderr);
    } catch (const std::exception& error) {
        WriteErrorLine(MessageOf(error));
    }
    return FailureStatus;
}

} // namespace obst
