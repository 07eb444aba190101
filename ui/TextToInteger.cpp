/*
 * Parses in one pass: spaces, sign and base prefix move a position forward, and the remaining
 * digits build up an unsigned magnitude. The sign is applied last, and every rejection goes
 * through Fail, which quotes the whole original text.
 */
#include "TextToInteger.h"

#include <string>

namespace obst {

namespace {

// A larger value cannot take another digit. At the limit, 214748364 * 10 + 9 = 2147483649 still
// fits 32 unsigned bits, so the exact range test can wait until after the loop.
constexpr std::uint32_t LargestDecimalBeforeDigit = 214748364;
constexpr std::uint32_t LargestHexBeforeDigit = 0x0FFFFFFF;
constexpr std::uint32_t LargestPositive = 2147483647;
constexpr std::uint32_t LargestNegated = 2147483648;

[[noreturn]] void Fail(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int HexDigitValue(char character)
{
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

std::int32_t Negated(std::uint32_t value)
{
    // Subtracting while unsigned wraps instead of overflowing: 2147483648 stays 2147483648 and
    // reads as -2147483648, while hexadecimal FFFFFFFF becomes 1.
    return static_cast<std::int32_t>(0u - value);
}

} // namespace

std::int32_t TextToInteger(std::string_view text)
{
    std::size_t position = text.find_first_not_of(' ');
    if (position == std::string_view::npos) {
        Fail(text);
    }

    bool negative = false;
    if (text[position] == '-' || text[position] == '+') {
        negative = text[position] == '-';
        ++position;
    }

    const std::string_view rest = text.substr(position);
    bool hexadecimal = false;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        hexadecimal = true;
        position += 1;
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        hexadecimal = true;
        position += 2;
    }

    const std::string_view digits = text.substr(position);
    // A lone sign or prefix such as "-", "$" or "0x" ends here; without this test it would convert
    // to 0.
    if (digits.empty()) {
        Fail(text);
    }

    std::uint32_t value = 0;
    if (hexadecimal) {
        for (const char character : digits) {
            const int digit = HexDigitValue(character);
            // The limit applies to the value, not the digit count, so leading zeros are free.
            if (digit < 0 || value > LargestHexBeforeDigit) {
                Fail(text);
            }
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        // All 32 bits count, read as a signed number.
        return negative ? Negated(value) : static_cast<std::int32_t>(value);
    }

    for (const char character : digits) {
        if (character < '0' || character > '9' || value > LargestDecimalBeforeDigit) {
            Fail(text);
        }
        value = value * 10 + static_cast<std::uint32_t>(character - '0');
    }
    // The negative side reaches one further: "-2147483648" passes, "2147483648" fails.
    if (value > (negative ? LargestNegated : LargestPositive)) {
        Fail(text);
    }
    return negative ? Negated(value) : static_cast<std::int32_t>(value);
}

} // namespace obst
