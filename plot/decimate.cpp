#include "plot/decimate.h"

#include <algorithm>

namespace selvane::plot {

std::vector<Column> decimate(const SampleRing& ring, int32_t t0, int32_t t1, int width) {
    if (width <= 0 || t1 <= t0) return {};
    std::vector<Column> columns(static_cast<std::size_t>(width));
    const int64_t span = int64_t{t1} - t0;
    const std::size_t end = ring.lowerBound(t1);
    for (std::size_t i = ring.lowerBound(t0); i < end; ++i) {
        const Sample& s = ring.at(i);
        const auto index = static_cast<std::size_t>((int64_t{s.tMs} - t0) * width / span);
        Column& c = columns[index];
        if (c.empty) {
            c = {false, s.value, s.value, s.value, s.value};
        } else {
            c.min = std::min(c.min, s.value);
            c.max = std::max(c.max, s.value);
            c.last = s.value;
        }
    }
    return columns;
}

bool valueRange(const SampleRing& ring, int32_t t0, int32_t t1, int32_t& min, int32_t& max) {
    const std::size_t end = ring.lowerBound(t1);
    std::size_t i = ring.lowerBound(t0);
    if (i >= end) return false;
    min = max = ring.at(i).value;
    for (; i < end; ++i) {
        min = std::min(min, ring.at(i).value);
        max = std::max(max, ring.at(i).value);
    }
    return true;
}

}  // namespace selvane::plot
