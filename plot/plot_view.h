#pragma once
// What the plot shows, apart from drawing it: the span of time, following
// the newest samples or held still (paused, or frozen by the trigger), zoom
// and pan while held, each channel's axis range, the values under the
// cursor, and the sample rate each channel really has.
#include <array>
#include <cstdint>
#include <optional>

#include "plot/series.h"

namespace selvane::plot {

struct Span {
    int32_t t0 = 0;  // [t0, t1) in ms since the session began
    int32_t t1 = 0;
    int32_t length() const { return t1 - t0; }
};

struct AxisRange {
    int32_t min = 0;
    int32_t max = 0;
};

// A single-shot trigger: when the chosen bit of the status or alarm word
// rises, the plot freezes with `beforeMs` of what came before it on the left.
struct Trigger {
    Channel word = Channel::AlarmWord;  // StatusWord or AlarmWord
    int bit = 0;                        // 0..15
    int32_t beforeMs = 2000;
};

class PlotView {
public:
    static constexpr int32_t shortestWindowMs = 10'000;
    static constexpr int32_t longestWindowMs = 3'600'000;

    // The time window, clamped to 10 s .. 1 h.
    void setWindowMs(int32_t ms);
    int32_t windowMs() const { return windowMs_; }

    // Held: the span stays where it is while the samples go on coming.
    void pause(int32_t nowMs);
    void resume();
    bool held() const { return heldEnd_.has_value(); }
    // While held: move the span by deltaMs (positive: later), or change its
    // length by factor (below 1 zooms in) keeping the time under the cursor
    // in place. Nothing while following.
    void pan(int32_t deltaMs);
    void zoom(double factor, int32_t anchorMs);

    // The span shown at the time `nowMs`.
    Span span(int32_t nowMs) const;

    // Automatic range (the span's values with a margin) or a manual one that
    // stays until automatic is chosen again.
    void setManualRange(Channel c, AxisRange r);
    void setAutomaticRange(Channel c);
    AxisRange range(Channel c, const SampleRing& ring, Span s) const;

    void setShown(Channel c, bool shown) { shown_[index(c)] = shown; }
    bool shown(Channel c) const { return shown_[index(c)]; }

    // The trigger fires once: it is looked at with each status or alarm
    // word read and then disarmed.
    void arm(const Trigger& t);
    void disarm() { trigger_.reset(); }
    bool armed() const { return trigger_.has_value(); }
    // Called with every sample of a word; true when the trigger fired.
    bool onWord(Channel word, int32_t previous, const Sample& now);
    // When the trigger fired: the time of the rising edge.
    std::optional<int32_t> firedAt() const { return firedAt_; }

private:
    static std::size_t index(Channel c) { return static_cast<std::size_t>(c); }

    int32_t windowMs_ = 60'000;
    std::optional<int32_t> heldEnd_;  // the span's end while held
    std::array<bool, channelCount> shown_{true, true, true, true, true, false, false};
    std::array<std::optional<AxisRange>, channelCount> manual_{};
    std::optional<Trigger> trigger_;
    std::optional<int32_t> firedAt_;
};

// The value of the ring at time t: the last sample read at or before it, if
// it is no older than maxAgeMs.
std::optional<int32_t> valueAt(const SampleRing& ring, int32_t tMs, int32_t maxAgeMs);

// Samples a second the ring received over the last `overMs` before nowMs.
double sampleRate(const SampleRing& ring, int32_t nowMs, int32_t overMs);

}  // namespace selvane::plot
