#pragma once

#include <cstdint>

namespace obst {

// The state of the linear congruential generator every weight is drawn from.
extern std::uint32_t WeightGenerator;

// Clock readings the seed is taken from. QueryPerformanceCounter gives a monotonic count in
// nanoseconds and reports whether the clock could be read; GetTickCount gives milliseconds
// since the system started.
bool QueryPerformanceCounter(std::int64_t& count);
std::uint32_t GetTickCount();

using PerformanceCounterSource = bool (*)(std::int64_t& count);
using TickCountSource = std::uint32_t (*)();

// Sets the state to the low 32 bits of the performance count, or to the tick count when the
// performance counter cannot be read.
void SeedWeightGenerator(PerformanceCounterSource performanceCounter = QueryPerformanceCounter,
                         TickCountSource tickCount = GetTickCount);

// Advances the state one step and scales it by multiplication: the result lies in
// 0 ... bound - 1 for a positive bound, is 0 for a bound of 0, and a negative bound acts as
// 2^32 + bound.
std::int32_t DrawBelow(std::int32_t bound);
// The same draw from a generator state of the caller's.
std::int32_t DrawBelow(std::uint32_t& state, std::int32_t bound);

} // namespace obst
