// Loops unrolled at compile time, for the cost passes; compiled once per instruction set.

#if defined(OBST_ENGINE_UNROLLED_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OBST_ENGINE_UNROLLED_INL_H_
#undef OBST_ENGINE_UNROLLED_INL_H_
#else
#define OBST_ENGINE_UNROLLED_INL_H_
#endif

#include "CostPassShared.h"

#include <hwy/highway.h>

#include <cstdint>
#include <type_traits>
#include <utility>

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

// Calls body(i) for i = 0 ... Count - 1, each as a std::integral_constant, so that arrays indexed
// by it can live in registers.
template <std::int32_t Count, class Body>
HWY_INLINE void ForEachIndex(const Body& body)
{
    [&]<std::int32_t... Index>(std::integer_sequence<std::int32_t, Index...>) OBST_UNROLLED_LAMBDA
    {
        (body(std::integral_constant<std::int32_t, Index>()), ...);
    }
    (std::make_integer_sequence<std::int32_t, Count>());
}

} // namespace HWY_NAMESPACE
} // namespace obst
HWY_AFTER_NAMESPACE();

#endif
