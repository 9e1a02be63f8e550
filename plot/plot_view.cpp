#include "plot/plot_view.h"

#include <algorithm>
#include <cmath>

#include "plot/decimate.h"

namespace selvane::plot {

void PlotView::setWindowMs(int32_t ms) {
    windowMs_ = std::clamp(ms, shortestWindowMs, longestWindowMs);
}

void PlotView::pause(int32_t nowMs) {
    if (!heldEnd_) heldEnd_ = nowMs;
}

void PlotView::resume() {
    heldEnd_.reset();
    firedAt_.reset();
}

void PlotView::pan(int32_t deltaMs) {
    if (heldEnd_) *heldEnd_ += deltaMs;
}

void PlotView::zoom(double factor, int32_t anchorMs) {
    if (!heldEnd_ || !(factor > 0)) return;
    const int32_t t1 = *heldEnd_;
    const int32_t t0 = t1 - windowMs_;
    const auto newLength = static_cast<int32_t>(std::clamp(
        std::lround(windowMs_ * factor), long{shortestWindowMs / 10}, long{longestWindowMs}));
    // The anchor keeps its place across the plot's width.
    const double at = windowMs_ > 0 ? static_cast<double>(anchorMs - t0) / windowMs_ : 1.0;
    const auto newStart = static_cast<int32_t>(anchorMs - std::lround(at * newLength));
    windowMs_ = newLength;
    heldEnd_ = newStart + newLength;
}

Span PlotView::span(int32_t nowMs) const {
    const int32_t end = heldEnd_ ? *heldEnd_ : nowMs;
    return {end - windowMs_, end};
}

void PlotView::setManualRange(Channel c, AxisRange r) {
    if (r.max <= r.min) r.max = r.min + 1;
    manual_[index(c)] = r;
}

void PlotView::setAutomaticRange(Channel c) { manual_[index(c)].reset(); }

AxisRange PlotView::range(Channel c, const SampleRing& ring, Span s) const {
    if (manual_[index(c)]) return *manual_[index(c)];
    int32_t lo = 0;
    int32_t hi = 0;
    if (!valueRange(ring, s.t0, s.t1, lo, hi)) return {0, 1};
    // A twentieth of the spread on each side, at least one unit.
    const int64_t margin = std::max<int64_t>(1, (int64_t{hi} - lo) / 20);
    return {static_cast<int32_t>(std::max<int64_t>(INT32_MIN, lo - margin)),
            static_cast<int32_t>(std::min<int64_t>(INT32_MAX, hi + margin))};
}

void PlotView::arm(const Trigger& t) {
    trigger_ = t;
    trigger_->bit = std::clamp(trigger_->bit, 0, 15);
    firedAt_.reset();
}

bool PlotView::onWord(Channel word, int32_t previous, const Sample& now) {
    if (!trigger_ || trigger_->word != word) return false;
    const int32_t mask = 1 << trigger_->bit;
    if ((previous & mask) != 0 || (now.value & mask) == 0) return false;
    firedAt_ = now.tMs;
    // Frozen with the chosen time before the edge on the left; what comes
    // after it fills the rest as it is read.
    heldEnd_ = now.tMs - std::min(trigger_->beforeMs, windowMs_) + windowMs_;
    trigger_.reset();
    return true;
}

std::optional<int32_t> valueAt(const SampleRing& ring, int32_t tMs, int32_t maxAgeMs) {
    const std::size_t after = ring.lowerBound(tMs + 1);  // first sample later than t
    if (after == 0) return std::nullopt;
    const Sample& s = ring.at(after - 1);
    if (tMs - s.tMs > maxAgeMs) return std::nullopt;
    return s.value;
}

double sampleRate(const SampleRing& ring, int32_t nowMs, int32_t overMs) {
    if (overMs <= 0) return 0;
    const std::size_t from = ring.lowerBound(nowMs - overMs + 1);  // (now - over, now]
    const std::size_t to = ring.lowerBound(nowMs + 1);
    return static_cast<double>(to - from) * 1000.0 / overMs;
}

}  // namespace selvane::plot
