#pragma once
// The live plot's page. The main page has no room beside its fields and
// buttons at 800 x 480, so the plot has a page of its own, opened from the
// main page and laid over it: the main page stays the current page, so the
// polling goes on while the plot is shown, and any page change closes it.
//
// The plot itself is drawn by the window (a canvas); everything it shows is
// decided here and in plot/: the span, the channels, their ranges, the
// values under the cursor, the trigger, the recording and the snapshot.
#include <cstdint>
#include <optional>
#include <string>

#include "form/bindings.h"
#include "form/connection.h"
#include "form/form_context.h"
#include "form/live_plot.h"
#include "i18n/texts.h"

namespace selvane::form {

// What the window draws the plot on.
class PlotCanvas {
public:
    virtual ~PlotCanvas() = default;
    // Draws again soon (from the series as they are then).
    virtual void redraw() = 0;
    // Saves what the plot shows as a PNG image; false with the reason.
    virtual bool savePng(const std::string& path, std::string& error) = 0;
};

// The channels the plot draws, in the order of their switches.
constexpr plot::Channel plottedChannels[] = {
    plot::Channel::Position, plot::Channel::Speed, plot::Channel::Current,
    plot::Channel::MotorTemperature, plot::Channel::ElectronicsTemperature};

class PlotPage {
public:
    PlotPage(FormContext& ctx, LivePlot& plot, const Connection& connection)
        : ctx_(ctx), plot_(plot), connection_(connection) {}
    void bind(Bindings& bindings);
    void setCanvas(PlotCanvas* canvas) { canvas_ = canvas; }

    bool shown() const { return shown_; }
    // Button_plot on the main page opens it, its own CLOSE PLOT closes it;
    // a page change closes it too (the page shown takes its place).
    void Button_plotClick();
    void Button_plotCloseClick();
    void close();

    void Button_plotPauseClick();
    void ComboEdit_plotWindowClosePopup();
    void switchFlipped(std::size_t channelIndex);
    void Button_plotArmClick();
    void Button_plotRangeClick();
    void Button_plotAutoClick();
    void Button_plotRecordClick();
    void Button_plotSnapshotClick();

    // After every polling tick while shown: rates, polls missed, the
    // recording's size, and the plot drawn again.
    void refresh();
    // The texts that depend on the state (pause, record), in the language.
    void showTexts();

    // The pointer over the canvas, as a fraction 0..1 of its width from the
    // left. While paused a drag pans and the wheel zooms around the pointer;
    // following the newest values, both do nothing.
    void drag(double fractionOfWidth);
    void wheel(int steps, double atFraction);
    // The values under the pointer: "12:00:03.250  position 1200  speed 300".
    std::string valuesAt(double atFraction) const;

    // Recording to a chosen file (Record… after its dialog); false with the
    // reason shown in the recording label.
    bool startRecording(const std::string& path);
    void stopRecording();

private:
    i18n::Language language() const;
    plot::RecordingHeader recordingHeader() const;
    void showRecording();
    void showPause();

    FormContext& ctx_;
    LivePlot& plot_;
    const Connection& connection_;
    PlotCanvas* canvas_ = nullptr;
    bool shown_ = false;
    std::string recordingPath_;
    std::string recordingProblem_;
    std::string snapshotFolder_;
};

// The time windows of the span selector, in its order.
constexpr int32_t plotWindowsMs[] = {10'000,  30'000,    60'000,   300'000,
                                     600'000, 1'800'000, 3'600'000};

// "1.2 kB", "3.4 MB": a file's size for the recording label.
std::string sizeText(uint64_t bytes);

}  // namespace selvane::form
