#include "ErrorText.h"

#include <cstdio>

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

} // namespace obst
