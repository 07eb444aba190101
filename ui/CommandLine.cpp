#include "CommandLine.h"

#include "ErrorText.h"

#include <csignal>
#include <cstdio>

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
