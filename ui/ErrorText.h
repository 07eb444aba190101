#pragma once

#include <string>
#include <string_view>

namespace obst {

// The text an error is shown with: its message, with a full stop appended when the message is
// not empty and its last character sorts above ".".
std::string ErrorDisplayText(std::string_view message);

} // namespace obst
