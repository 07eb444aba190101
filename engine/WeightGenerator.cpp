/*
 * Draws integers from a 32-bit state that each draw advances, and derives seeds from the system
 * clocks. Equal states give equal sequences; a seed is only returned, so the caller has to store
 * it.
 */
#include "WeightGenerator.h"

#include <ctime>

namespace obst {

std::uint32_t WeightGenerator = 0;

namespace {

constexpr std::uint32_t Multiplier = 134775813;
constexpr std::uint32_t Increment = 1;

bool ReadClock(clockid_t clock, std::int64_t& nanoseconds)
{
    timespec now{};
    if (clock_gettime(clock, &now) != 0) {
        return false;
    }
    nanoseconds = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return true;
}

} // namespace

bool ReadMonotonicClock(std::int64_t& nanoseconds)
{
    return ReadClock(CLOCK_MONOTONIC, nanoseconds);
}

std::uint32_t MillisecondsSinceBoot()
{
    std::int64_t nanoseconds = 0;
    // If the read fails, nanoseconds stays 0 and so does the result.
    ReadClock(CLOCK_BOOTTIME, nanoseconds);
    return static_cast<std::uint32_t>(nanoseconds / 1'000'000);
}

std::uint32_t SeedFromClock(MonotonicClockSource monotonicClock, BootClockSource bootClock)
{
    std::int64_t nanoseconds = 0;
    return monotonicClock(nanoseconds) ? static_cast<std::uint32_t>(nanoseconds) : bootClock();
}

std::int32_t DrawBelow(std::int32_t bound)
{
    return DrawBelow(WeightGenerator, bound);
}

std::int32_t DrawBelow(std::uint32_t& state, std::int32_t bound)
{
    state = state * Multiplier + Increment;
    // The state acts as a fraction of 2^32: with bound 6, a state of 2^31 gives 3. The product
    // needs 64 bits.
    const std::uint64_t scaled = static_cast<std::uint64_t>(static_cast<std::uint32_t>(bound)) * state;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(scaled >> 32));
}

} // namespace obst
