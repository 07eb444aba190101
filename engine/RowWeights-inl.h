// The weight table, row by row, a vector at a time; compiled once per instruction set.

#if defined(OBST_ENGINE_ROW_WEIGHTS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OBST_ENGINE_ROW_WEIGHTS_INL_H_
#undef OBST_ENGINE_ROW_WEIGHTS_INL_H_
#else
#define OBST_ENGINE_ROW_WEIGHTS_INL_H_
#endif

#include "CostPassShared.h"
#include "WrapArithmetic.h"

#include <hwy/highway.h>

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace obst {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// W(k, j) = W(k, j - 1) + KeyWeights[j] + GapWeights[k] for 0 <= k < j <= size: a vector of a
// row follows from the one before it by the key weights it spans and a vector's worth of the
// row's gap weight. The scalar form is the recurrence itself, the first vector of every row.
template <class D>
void WeighRows(D d, std::int32_t size, CostScratch& scratch)
{
    using V = hn::Vec<D>;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
    std::copy(KeyWeights.All().begin(), KeyWeights.All().end(), scratch.PaddedKeyWeights.begin() + 1);
    const std::int32_t* keyWeights = scratch.PaddedKeyWeights.data();
    std::int32_t* spans = scratch.KeySpans.data();
    for (std::int32_t j = 0; j <= size; ++j) {
        spans[j] = 0;
        for (std::int32_t key = j + 1; key <= j + lanes; ++key) {
            spans[j] = WrapAdd(spans[j], keyWeights[key]);
        }
    }
    HWY_ALIGN std::int32_t firstWeights[hn::MaxLanes(D())];
    for (std::int32_t k = 0; k < size; ++k) {
        std::int32_t* row = WeightTable[k].data();
        const std::int32_t gap = GapWeights[k];
        std::int32_t weight = gap;
        for (std::int32_t lane = 0; lane < lanes; ++lane) {
            weight = WrapAdd(WrapAdd(weight, keyWeights[k + 1 + lane]), gap);
            firstWeights[lane] = weight;
        }
        const V gaps = hn::Set(d, WrapMultiply(lanes, gap));
        V weights = hn::Load(d, firstWeights);
        std::int32_t j = k + 1;
        for (; j + lanes <= size + 1; j += lanes) {
            hn::StoreU(weights, d, row + j);
            weights = hn::Add(hn::Add(weights, hn::LoadU(d, spans + j)), gaps);
        }
        if (j <= size) {
            hn::BlendedStore(weights, hn::FirstN(d, static_cast<std::size_t>(size + 1 - j)), d, row + j);
        }
    }
}

} // namespace HWY_NAMESPACE
} // namespace obst
HWY_AFTER_NAMESPACE();

#endif
