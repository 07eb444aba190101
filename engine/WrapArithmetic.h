#pragma once

#include <cstdint>

namespace obst {

// The experiment's integers wrap around in 32 bits. Signed overflow is undefined in C++,
// so the arithmetic happens in unsigned types and is cast back (well defined since C++20).

constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrapMultiply(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

} // namespace obst
