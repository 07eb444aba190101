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

std::string EscapedByte(unsigned char byte)
{
    constexpr std::string_view Digits = "0123456789abcdef";
    return {'\\', 'x', Digits[byte >> 4], Digits[byte & 0xF]};
}

namespace {

// The text with every control character, C0, DEL or C1, shown as \xHH: a message may quote a file
// name or a field, and a terminal would act on those characters instead of showing them.
std::string ShownInTerminal(std::string_view text)
{
    std::string shown;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        const bool c1 = byte == 0xC2 && index + 1 < text.size() && static_cast<unsigned char>(text[index + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[index + 1]) <= 0x9F;
        if (c1) {
            shown += EscapedByte(byte);
            shown += EscapedByte(static_cast<unsigned char>(text[++index]));
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += EscapedByte(byte);
        } else {
            shown += text[index];
        }
    }
    return shown;
}

} // namespace

void WriteErrorLine(std::string_view message)
{
    const std::string line = ShownInTerminal(ErrorDisplayText(message)) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void WriteOutput(std::string_view text, bool flush)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || (flush && std::fflush(stdout) != 0)) {
        throw EError(std::string("Could not write to standard output: ") + std::strerror(errno));
    }
}

} // namespace obst
