#pragma once

#include "Errors.h"

#include <array>
#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <signal.h>

namespace obst {

// What the three programs return when they fail, whatever the error.
inline constexpr int FailureStatus = 2;

// A command line that does not follow the program's usage: reported with the usage after it.
class EUsageError : public EError {
public:
    using EError::EError;
};

// The whole text as a number from lowest to highest, or nothing.
template <class Number>
std::optional<Number> NumberOf(std::string_view text, Number lowest, Number highest)
{
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Written so that NaN fails too.
    if (text.empty() || error != std::errc() || stop != end || !(value >= lowest && value <= highest)) {
        return std::nullopt;
    }
    return value;
}

// A program's arguments, read one at a time. An option takes its value as "--name=value" or as
// the next argument, "--name value".
class TArguments {
public:
    TArguments(int argc, char** argv) : arguments_(argv + 1, argv + argc) {}

    // Moves to the next argument; false after the last.
    bool Next() { return ++index_ < arguments_.size(); }
    // The current argument, whole.
    std::string_view Argument() const { return arguments_[index_]; }
    // The current argument up to its "=", for an option that takes a value.
    std::string_view Name() const;
    // The current option's value; an EUsageError when it has none.
    std::string_view Value();

private:
    std::vector<std::string_view> arguments_;
    std::size_t index_ = static_cast<std::size_t>(-1);
};

// Ctrl-C, a hang-up or a kill (SIGINT, SIGHUP, SIGTERM) is noted while an object of this class
// lives, instead of ending the program at once, so that the program ends by it where its output
// is whole. One that comes again a second or more later ends the program at once, whole or not.
// A signal the program was started to ignore, as nohup does hang-ups, stays ignored.
class TStopSignals {
public:
    TStopSignals();
    // Gives the signals back their earlier actions, then ends the program by one that came.
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // When one of the signals has come: writes out what standard output holds and ends the
    // program by that signal.
    void EndIfStopped();

private:
    static constexpr std::array Numbers = {SIGINT, SIGHUP, SIGTERM};

    std::array<struct sigaction, Numbers.size()> earlier_{};
};

// Runs a program's work and turns what it throws into a line on standard error, the usage
// after it for an EUsageError, and FailureStatus; otherwise returns what the work returns.
int RunCommandLine(std::string_view usage, const std::function<int()>& work);

} // namespace obst
