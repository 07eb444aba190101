#include "ErrorText.h"

#include <cstdio>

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

} // namespace obst
