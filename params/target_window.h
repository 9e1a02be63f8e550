#pragma once
// The positions a target may take: inside both software limits and within
// half the model's position range on either side of the preset.
//   h     = revRange / 2
//   upper = min(limitPos, C + h × P − 1)
//   lower = max(limitNeg, C − h × P + 1)
// with P the cached pulses per revolution and C the cached preset (32-bit
// arithmetic, int32_arith.h). The target entry, the target mark beside the
// field and the schedule check all test against this one window.
#include <cstdint>

#include "params/parameter_cache.h"

namespace selvane::params {

struct TargetWindow {
    // Closed: no model is identified, so there is no position range and no
    // target is accepted.
    bool closed = true;
    int32_t lower = 0;
    int32_t upper = 0;

    bool contains(int32_t t) const { return !closed && lower <= t && t <= upper; }
    // The predicate form, for callers that take a bool(int32_t).
    bool operator()(int32_t t) const { return contains(t); }
};

TargetWindow targetWindow(const ParameterCache& cache, int32_t modelIndex);

}  // namespace selvane::params
