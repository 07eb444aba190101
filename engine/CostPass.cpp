// The cost passes, compiled once per instruction set and dispatched at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "CostPass.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

#include "CostPass.h"
#include "CostPassShared.h"
#include "ExactPass-inl.h"
#include "PackedPass-inl.h"
#include "RowWeights-inl.h"

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

CostPassResult FillCostsFor(std::int32_t size, bool packed, CostCopy* copy, CostScratch* scratch)
{
    const hn::ScalableTag<std::int32_t> d;
    WeighRows(d, size, *scratch);
    return packed ? PackedPass(d, size, copy->data(), *scratch).Fill() : FillExactCosts(size, copy->data());
}

const char* TargetName()
{
    return hwy::TargetName(HWY_TARGET);
}

} // namespace HWY_NAMESPACE
} // namespace obst
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace obst {

namespace {

alignas(64) CostCopy Costs{};
CostScratch Scratch{};

// Whether every weight of the size lies in 0 ... LargestPackedWeight, so that no sum can wrap
// and the packed pass may run.
bool WeightsFitPackedPass(std::int32_t size)
{
    const auto fits = [](std::int32_t weight) { return weight >= 0 && weight <= LargestPackedWeight; };
    for (std::int32_t k = 0; k <= size; ++k) {
        if (!fits(GapWeights[k]) || (k >= 1 && !fits(KeyWeights[k]))) {
            return false;
        }
    }
    return true;
}

} // namespace

HWY_EXPORT(FillCostsFor);
HWY_EXPORT(TargetName);

CostPassResult FillCosts(std::int32_t size)
{
    return HWY_DYNAMIC_DISPATCH(FillCostsFor)(size, WeightsFitPackedPass(size), &Costs, &Scratch);
}

const char* CostPassTarget()
{
    return HWY_DYNAMIC_DISPATCH(TargetName)();
}

} // namespace obst
#endif
