#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace obst {

// An error of this program. Its message is kept whole, with its length: a field's text may hold
// any character, NUL included, where what() would end.
class EError : public std::runtime_error {
public:
    explicit EError(const std::string& message) : std::runtime_error(message), message_(message) {}

    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

// The whole message of an error: this program's own with its length, any other's what().
inline std::string_view MessageOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const EError*>(&error)) {
        return own->Message();
    }
    return error.what();
}

} // namespace obst
