/*
 * Feeds each polled value and each marker to the in-memory series and, while one is open, to the
 * recording file. Values enter through sample(), which stamps the good ones and passes them to
 * add(); add() also derives alarm markers and tests the plot's trigger. Series times count from
 * construction, recorded times from the start of the recording.
 */
#include "form/live_plot.h"

#include "i18n/bit_names.h"

namespace selvane::form {

// clock_ is declared before start_ and so is initialised first, which start_ needs because it
// already calls it.
LivePlot::LivePlot(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      start_(clock_()) {}

int32_t LivePlot::nowMs() const {
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - start_).count());
}

std::string alarmRoseText(uint16_t rose) {
    return "alarm: " + i18n::alarmBitNames(rose, i18n::Language::English);
}

void LivePlot::sample(plot::Channel c, int32_t result, int32_t value) {
    if (result != 0) {
        ++missed_;
        return;
    }
    add(c, {nowMs(), value});
}

void LivePlot::add(plot::Channel c, plot::Sample s) {
    series_.add(c, s);
    // Times are rebased for the file: with a recording begun at 5000 ms, a sample at 5200 ms is
    // written at 200.
    if (recording_.isOpen()) recording_.sample(c, {s.tMs - recordStartMs_, s.value});
    std::optional<int32_t>* last = nullptr;
    if (c == plot::Channel::StatusWord) last = &lastStatus_;
    if (c == plot::Channel::AlarmWord) last = &lastAlarm_;
    if (last == nullptr) return;
    // The first word read has nothing before it: no bit rose.
    const int32_t previous = last->value_or(s.value);
    *last = s.value;
    if (c == plot::Channel::AlarmWord) {
        // Keeps the bits set now that were clear before: 0x0001 then 0x0005 gives 0x0004. A
        // falling bit gives nothing.
        const auto rose = static_cast<uint16_t>(s.value & ~previous);
        if (rose != 0) {
            const plot::Marker m{s.tMs, alarmRoseText(rose)};
            series_.mark(m);
            if (recording_.isOpen()) recording_.marker({m.tMs - recordStartMs_, m.text});
        }
    }
    // Reached by status and alarm words only, once the series holds the sample, so the triggered
    // work finds it there.
    if (view_.onWord(c, previous, s) && triggered_) triggered_();
}

void LivePlot::mark(const std::string& text) {
    const plot::Marker m{nowMs(), text};
    series_.mark(m);
    if (recording_.isOpen()) recording_.marker({m.tMs - recordStartMs_, m.text});
}

bool LivePlot::startRecording(const std::string& path, const plot::RecordingHeader& header,
                              std::string& error) {
    if (recording_.isOpen()) {
        std::string ignored;
        // The file being replaced keeps what reached it; its own failure is
        // not this recording's.
        (void)recording_.close(ignored);
    }
    // The recording counts its time from its own start.
    recordStartMs_ = nowMs();
    return recording_.open(path, header, error);
}

bool LivePlot::stopRecording(std::string& error) {
    if (!recording_.isOpen()) return true;
    return recording_.close(error);
}

}  // namespace selvane::form
