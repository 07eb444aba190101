#include "ErrorText.h"

#include "Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace obst {

std::string ErrorDisplayText(std::string_view message)
{
    // The replacement character, which every face of the DejaVu fonts that Debian's font
    // configuration depends on draws; the symbol for NUL, U+2400, none of them draws.
    constexpr std::string_view SymbolForNull = "\uFFFD";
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
