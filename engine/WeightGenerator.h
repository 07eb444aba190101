#pragma once

#include <cstdint>

namespace obst {

// The state of the linear congruential generator every weight is drawn from.
extern std::uint32_t WeightGenerator;

// Clock readings the seed is taken from. ReadMonotonicClock gives the monotonic clock in
// nanoseconds and reports whether it could be read; MillisecondsSinceBoot gives milliseconds
// since the system started.
bool ReadMonotonicClock(std::int64_t& nanoseconds);
std::uint32_t MillisecondsSinceBoot();

using MonotonicClockSource = bool (*)(std::int64_t& nanoseconds);
using BootClockSource = std::uint32_t (*)();

// A state from the clock: the low 32 bits of the monotonic clock's nanoseconds, or the
// milliseconds since boot when the monotonic clock cannot be read.
std::uint32_t SeedFromClock(MonotonicClockSource monotonicClock = ReadMonotonicClock,
                            BootClockSource bootClock = MillisecondsSinceBoot);

// Advances the state one step and scales it by multiplication: the result lies in
// 0 ... bound - 1 for a positive bound, is 0 for a bound of 0, and a negative bound acts as
// 2^32 + bound.
std::int32_t DrawBelow(std::int32_t bound);
// The same draw from a generator state of the caller's.
std::int32_t DrawBelow(std::uint32_t& state, std::int32_t bound);

} // namespace obst
