#include "params/target_window.h"

#include <algorithm>

#include "params/model_constants.h"

namespace selvane::params {

TargetWindow targetWindow(const ParameterCache& cache, int32_t modelIndex) {
    const auto revRange = modelConstant(modelIndex, ModelColumn::revRange);
    if (!revRange) return {};
    const int32_t halfSpan = mul32(div32(*revRange, 2), cache.pulsePerRev);
    TargetWindow w;
    w.closed = false;
    w.upper = std::min(cache.limitPos, sub32(add32(cache.preset, halfSpan), 1));
    w.lower = std::max(cache.limitNeg, add32(sub32(cache.preset, halfSpan), 1));
    return w;
}

}  // namespace selvane::params
