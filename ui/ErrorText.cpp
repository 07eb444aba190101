#include "ErrorText.h"

#include "Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace obst {

std::string ErrorDisplayText(std::string_view message)
{
    constexpr std::string_view SymbolForNull = "\u2400";
    std::string text;
    for (const char character : message) {
        if (character == '\0') {
            text += SymbolForNull;
        } else {
            text += character;
        }
    }
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        text += '.';
    }
    return text;
}

void WriteErrorLine(std::string_view message)
{
    const std::string line = ErrorDisplayText(message) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void WriteOutput(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        throw EError(std::string("Could not write to standard output: ") + std::strerror(errno));
    }
}

} // namespace obst
