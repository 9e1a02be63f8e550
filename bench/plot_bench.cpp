// Reducing the plot's samples to screen columns: an hour of position samples
// at the polling's fastest rate (ten a second) and a full day, at 1920 px.
// Prints the time per frame; nothing is asserted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "plot/decimate.h"
#include "plot/series.h"

using namespace selvane::plot;
using Clock = std::chrono::steady_clock;

namespace {

double msPerFrame(const SampleRing& ring, int32_t t0, int32_t t1, int width, int frames) {
    std::vector<double> times;
    std::size_t guard = 0;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        const std::vector<Column> columns = decimate(ring, t0, t1, width);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        guard += columns.size();
    }
    std::sort(times.begin(), times.end());
    if (guard == 0) std::puts("(no columns)");
    return times[times.size() / 2];
}

}  // namespace

int main() {
    SeriesSet set;
    const int32_t day = 86'400'000;
    for (int32_t t = 0; t < day; t += 100) set.add(Channel::Position, {t, (t / 7) % 100'000});
    const SampleRing& ring = set.ring(Channel::Position);
    std::printf("samples kept: %zu (%.1f MB)\n", ring.size(),
                static_cast<double>(ring.bytes()) / 1e6);
    std::printf("last hour at 1920 px: %.3f ms a frame (median of 200)\n",
                msPerFrame(ring, day - 3'600'000, day, 1920, 200));
    std::printf("last minute at 1920 px: %.3f ms a frame (median of 200)\n",
                msPerFrame(ring, day - 60'000, day, 1920, 200));
    std::printf("whole day at 1920 px: %.3f ms a frame (median of 20)\n",
                msPerFrame(ring, 0, day, 1920, 20));
    return 0;
}
