#pragma once

#include "Errors.h"

#include <cstdint>
#include <string_view>

namespace obst {

// A text that is not a 32-bit integer.
class EConvertError : public EError {
public:
    using EError::EError;
};

// Converts the whole text to a 32-bit signed integer: leading spaces (only code 32), at most one
// sign, then decimal digits or a hexadecimal number after "$", "x", "X", "0x" or "0X"; nothing
// may follow the last digit. Decimal values must lie in -2147483648 ... 2147483647; hexadecimal
// ones may use all 32 bits, read as signed, and a "-" negates them with wrap-around.
// Anything else throws EConvertError naming the text.
std::int32_t TextToInteger(std::string_view text);

} // namespace obst
