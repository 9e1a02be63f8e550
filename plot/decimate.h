#pragma once
// Drawing a long series at the width of the screen: the samples of each pixel
// column reduced to their minimum, maximum, first and last, so that an hour
// of samples draws as fast as a minute and a single spike still shows.
#include <cstdint>
#include <vector>

#include "plot/series.h"

namespace selvane::plot {

struct Column {
    bool empty = true;
    int32_t min = 0;
    int32_t max = 0;
    int32_t first = 0;  // the column's earliest sample, to join it to the column before
    int32_t last = 0;
};

// Splits [t0, t1) into `width` columns of equal time and reduces the ring's
// samples in each. Nothing when the span or the width is not positive.
std::vector<Column> decimate(const SampleRing& ring, int32_t t0, int32_t t1, int width);

// The smallest and largest value of the ring in [t0, t1) (for an automatic
// axis range); false when no sample lies there.
bool valueRange(const SampleRing& ring, int32_t t0, int32_t t1, int32_t& min, int32_t& max);

}  // namespace selvane::plot
