#pragma once
// The live values as a plot and a recording see them. The polling hands
// every value it read here, at the time it read it (no read of its own), the
// motion buttons and the schedule run the commands they gave; this keeps them
// as time series (a day of each), writes them to an open recording as they
// come, puts a marker where an alarm bit rose, and fires the plot's
// single-shot trigger. Interface thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "plot/plot_view.h"
#include "plot/recording.h"
#include "plot/series.h"

namespace selvane::form {

class LivePlot {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit LivePlot(Clock clock = {});

    // Milliseconds since the session began, on the plot's clock.
    int32_t nowMs() const;

    // A read of the polling: result 0 with the value read, or the failed
    // transaction's result (a poll missed; nothing is plotted).
    void sample(plot::Channel c, int32_t result, int32_t value);
    // A command given ("START", "JOG +", "step 2 → 5000").
    void mark(const std::string& text);

    // Recording: a file that takes every sample and marker from now on.
    bool startRecording(const std::string& path, const plot::RecordingHeader& header,
                        std::string& error);
    // Closes it; false with the reason when the last writes failed.
    bool stopRecording(std::string& error);
    bool recording() const { return recording_.isOpen(); }
    uint64_t recordingBytes() const { return recording_.bytesWritten(); }
    // Flushes the file when a second passed since the last flush.
    void flushRecording() { recording_.flushIfDue(); }
    // False once a write failed (a full disk); the reason in recordingFailure.
    bool recordingHealthy() const { return recording_.healthy(); }
    const std::string& recordingFailure() const { return recording_.failure(); }

    const plot::SeriesSet& series() const { return series_; }
    plot::PlotView& view() { return view_; }
    const plot::PlotView& view() const { return view_; }
    // Reads that got no good reply since the session began.
    uint64_t pollsMissed() const { return missed_; }

    // Work run when the trigger fired (the plot then holds still).
    void onTriggered(std::function<void()> work) { triggered_ = std::move(work); }

private:
    void add(plot::Channel c, plot::Sample s);

    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    plot::SeriesSet series_;
    plot::PlotView view_;
    plot::Recording recording_;
    std::optional<int32_t> lastStatus_;
    std::optional<int32_t> lastAlarm_;
    int32_t recordStartMs_ = 0;
    uint64_t missed_ = 0;
    std::function<void()> triggered_;
};

// "alarm: following error, overcurrent": the names of the alarm bits that
// rose (English; the recording is read by tools, not translated).
std::string alarmRoseText(uint16_t rose);

}  // namespace selvane::form
