/*
 * Checks the conversion of a field's text to a 32-bit integer, the message of a refusal and the
 * form in which that message is displayed. One table drives the conversion, each entry giving
 * either the number or a refusal. The display tests take the same kind of message further, adding
 * the full stop and making NULs visible.
 */
#include "TextToInteger.h"
#include "ErrorText.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace obst {
namespace {

struct Conversion {
    std::string text;
    std::optional<std::int32_t> value; // none: the text is refused
};

constexpr std::int32_t Smallest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();

// Spaces may lead but not trail, and one sign may stand before the digits or before a hexadecimal
// prefix. Decimal texts must fit the signed range, while hexadecimal ones may fill all 32 bits:
// $FFFFFFFF reads as -1, and a minus before it gives 1. A leading zero does not mean octal, so
// "08" is 8.
const std::vector<Conversion> Conversions = {
    {"100", 100},
    {"   42", 42},
    {"42 ", std::nullopt},
    {"\t42", std::nullopt},
    {"+42", 42},
    {"-42", -42},
    {"- 42", std::nullopt},
    {"+ 42", std::nullopt},
    {"--42", std::nullopt},
    {"+-42", std::nullopt},
    {"0042", 42},
    {"08", 8},
    {"0", 0},
    {"-0", 0},
    {"$2A", 42},
    {"x2A", 42},
    {"X2A", 42},
    {"0x2A", 42},
    {"0X2a", 42},
    {"+$2A", 42},
    {"-$2A", -42},
    {"-0x2A", -42},
    {"0a", std::nullopt},
    {"4.2", std::nullopt},
    {"4,2", std::nullopt},
    {"4e2", std::nullopt},
    {"2Ah", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"0x", std::nullopt},
    {"2147483647", Largest},
    {"2147483648", std::nullopt},
    {"-2147483648", Smallest},
    {"-2147483649", std::nullopt},
    {"$7FFFFFFF", Largest},
    {"$80000000", Smallest},
    {"$FFFFFFFF", -1},
    {"-$FFFFFFFF", 1},
    {"$100000000", std::nullopt},
    {"$0000000000FF", 255},
    // Boundaries of the rules themselves.
    {"000000000002147483647", Largest}, // leading zeros are not counted
    {"21474836470", std::nullopt},      // too many digits even though it wraps to a small value
    {"4294967296", std::nullopt},
    {"-$80000000", Smallest},     // negated in two's complement, no further check
    {"$FFFFFFFF0", std::nullopt}, // nine significant digits
    {"$ 2A", std::nullopt},
    {"0x-2A", std::nullopt},
    {"$$2A", std::nullopt},
    {"0$2A", std::nullopt},
    {" -0x0", 0},
    {"$g", std::nullopt},
    {"1 2", std::nullopt},
    {"\xEF\xBC\x91", std::nullopt}, // a full-width digit one is not a digit
    {std::string("12\0"
                 "3",
                 4),
     std::nullopt}, // a pasted NUL, which the message keeps whole
};

TEST(TextToInteger, ConvertsOrRefusesEveryCase)
{
    for (const Conversion& c : Conversions) {
        SCOPED_TRACE("text '" + c.text + "'");
        if (c.value) {
            EXPECT_EQ(TextToInteger(c.text), *c.value);
        } else {
            // The message is checked as well as the type, so the exception has to be caught here;
            // one of another type leaves the loop and fails the test.
            try {
                TextToInteger(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError& error) {
                EXPECT_EQ(MessageOf(error), "'" + c.text + "' is not a valid integer value");
            }
        }
    }
}

TEST(ErrorDisplayText, AppendsAFullStopAfterCharactersAboveIt)
{
    // The last character's code decides: '-' (0x2D) lies below the full stop (0x2E) and gets none,
    // '/' (0x2F) lies above it and does. A full stop is not above itself, so it is not doubled.
    EXPECT_EQ(ErrorDisplayText("'' is not a valid integer value"), "'' is not a valid integer value.");
    EXPECT_EQ(ErrorDisplayText("'12 ' is not a valid integer value"), "'12 ' is not a valid integer value.");
    EXPECT_EQ(ErrorDisplayText("Ends in a stop."), "Ends in a stop.");
    EXPECT_EQ(ErrorDisplayText("Ends in a dash -"), "Ends in a dash -");
    EXPECT_EQ(ErrorDisplayText("Ends in a slash /"), "Ends in a slash /.");
    EXPECT_EQ(ErrorDisplayText(""), "");
}

TEST(ErrorDisplayText, ShowsEachNulAsTheReplacementCharacter)
{
    using namespace std::string_literals;
    // The s suffix keeps the text whole past its first NUL, and the literal is split because "\03"
    // would be read as a single octal escape.
    EXPECT_EQ(ErrorDisplayText("'12\0"
                               "3\0' is not a valid integer value"s),
              "'12\uFFFD"
              "3\uFFFD' is not a valid integer value.");
}

} // namespace
} // namespace obst
