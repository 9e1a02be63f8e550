/*
 * Turns clicks, drags and wheel steps into changes of the plot's view, trigger and recording, and
 * writes the resulting state back as captions and labels. bind ties the controls to their
 * handlers; those that change the view end in refresh, which rewrites the texts from the plot's
 * state and asks the canvas for a redraw. The drawing itself and the samples live elsewhere. The
 * order of plottedChannels is a shared index for the switches and the range selector. Handlers
 * that open a file dialog hold the form's operation guard meanwhile and test closed() again after
 * it.
 */
#include "form/plot_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/strict_int.h"
#include "drive/identity.h"
#include "i18n/bit_names.h"
#include "serial/parity.h"
#include "ui/file_dialog.h"

namespace selvane::form {
namespace {

using C = ui::Control;
using i18n::inLanguage;

// Must keep the order and length of plottedChannels, since one index i serves both arrays. A
// channel added there without its switch here would make the loops over plottedCount read past
// this array's end.
constexpr C channelSwitches[] = {C::Switch_plotPosition, C::Switch_plotSpeed, C::Switch_plotCurrent,
                                 C::Switch_plotTempMot, C::Switch_plotTempElt};
constexpr std::size_t plottedCount = std::size(plottedChannels);

// A rate over the last ten seconds: enough ticks to be steady, short enough
// to show a line that slows down.
constexpr int32_t rateOverMs = 10'000;

std::string oneDecimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Hours are neither padded nor wrapped at 24: 3 723 045 ms gives s = 3723 and the text
// 1:02:03.045. The time must not be negative, because / and % would then put minus signs into the
// parts; valuesAt clamps to 0 for this reason.
std::string clockText(int32_t ms) {
    char buf[32];
    const int32_t s = ms / 1000;
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d.%03d", s / 3600, s / 60 % 60, s % 60, ms % 1000);
    return buf;
}

}  // namespace

// Decimal units, chosen before rounding: 999 gives "999 B", 1000 gives "1.0 kB", 2 500 000 gives
// "2.5 MB". MB is the largest unit, so 2 500 000 000 shows as "2500.0 MB".
std::string sizeText(uint64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + " B";
    if (bytes < 1'000'000) return oneDecimal(static_cast<double>(bytes) / 1e3) + " kB";
    return oneDecimal(static_cast<double>(bytes) / 1e6) + " MB";
}

void PlotPage::bind(Bindings& b) {
    b.on(C::Button_plot, UiEvent::Click, [this] { Button_plotClick(); });
    b.on(C::Button_plotClose, UiEvent::Click, [this] { Button_plotCloseClick(); });
    b.on(C::Button_plotPause, UiEvent::Click, [this] { Button_plotPauseClick(); });
    b.on(C::ComboEdit_plotWindow, UiEvent::ClosePopup,
         [this] { ComboEdit_plotWindowClosePopup(); });
    // The index is captured by value, so each handler keeps its own channel after the loop has
    // ended.
    for (std::size_t i = 0; i < plottedCount; ++i)
        b.on(channelSwitches[i], UiEvent::Switch, [this, i] { switchFlipped(i); });
    b.on(C::Button_plotArm, UiEvent::Click, [this] { Button_plotArmClick(); });
    b.on(C::Button_plotRange, UiEvent::Click, [this] { Button_plotRangeClick(); });
    b.on(C::Button_plotAuto, UiEvent::Click, [this] { Button_plotAutoClick(); });
    b.on(C::Button_plotRecord, UiEvent::Click, [this] { Button_plotRecordClick(); });
    b.on(C::Button_plotSnapshot, UiEvent::Click, [this] { Button_plotSnapshotClick(); });
}

i18n::Language PlotPage::language() const { return i18n::languageOf(ctx_.italianLanguage); }

void PlotPage::Button_plotClick() {
    if (ctx_.closed() || shown_) return;
    ui::View& v = ctx_.view;
    const plot::PlotView& pv = plot_.view();
    // The controls are set from the view, not the other way round, so the channels and window
    // chosen before the page was closed are still in force when it opens again.
    for (std::size_t i = 0; i < plottedCount; ++i)
        v.setChecked(channelSwitches[i], pv.shown(plottedChannels[i]));
    // A window that is not in the list, as zooming can leave it, finds no entry, and the selector
    // then keeps what it showed.
    const auto* w = std::find(std::begin(plotWindowsMs), std::end(plotWindowsMs), pv.windowMs());
    if (w != std::end(plotWindowsMs))
        v.setItemIndex(C::ComboEdit_plotWindow, static_cast<int>(w - std::begin(plotWindowsMs)));
    if (v.itemIndex(C::ComboEdit_plotRangeChannel) < 0)
        v.setItemIndex(C::ComboEdit_plotRangeChannel, 0);
    showTexts();
    // Must be set before refresh runs, which returns at once while the page is not shown.
    shown_ = true;
    // Laid over the main page, which stays shown beneath: Esc stops the axis
    // from the plot as from the main page.
    v.setVisible(C::Panel_plot, true);
    refresh();
}

void PlotPage::Button_plotCloseClick() {
    if (ctx_.closed() || !shown_) return;
    close();
}

// Hides the page and nothing more: a running recording, a pause and an armed trigger are left as
// they are.
void PlotPage::close() {
    if (!shown_) return;
    shown_ = false;
    ctx_.view.setVisible(C::Panel_plot, false);
}

void PlotPage::showTexts() {
    const i18n::Language lang = language();
    ui::View& v = ctx_.view;
    // Every bit of the two words the trigger may watch, by the name of its
    // indicator.
    std::vector<std::string> bits;
    // The list position encodes the choice as word * 16 + bit, status bits at 0 to 15 and alarm
    // bits at 16 to 31. Button_plotArmClick decodes it the same way, so the two must change
    // together.
    for (int word = 0; word < 2; ++word)
        for (int bit = 0; bit < 16; ++bit) {
            const auto mask = static_cast<uint16_t>(1u << bit);
            bits.push_back(
                word == 0
                    ? inLanguage(lang, "status: ", "stato: ") + i18n::statusBitNames(mask, lang)
                    : inLanguage(lang, "alarm: ", "allarme: ") + i18n::alarmBitNames(mask, lang));
        }
    // Read before the items are replaced, so that a change of language does not cost the user the
    // chosen bit. With nothing chosen, entry 18 is taken, which is bit 2 of the alarm word.
    const int chosen = v.itemIndex(C::ComboEdit_plotTrigger);
    v.setItems(C::ComboEdit_plotTrigger, bits);
    v.setItemIndex(C::ComboEdit_plotTrigger, chosen < 0 ? 16 + 2 : chosen);
    showPause();
    showRecording();
}

// The captions name what the next click will do, not the present state. They are read from the
// view anew at each refresh, so a state changed without a click shows as well.
void PlotPage::showPause() {
    const i18n::Language lang = language();
    ctx_.view.setText(C::Button_plotPause, plot_.view().held()
                                               ? inLanguage(lang, "RESUME", "RIPRENDI")
                                               : inLanguage(lang, "PAUSE", "PAUSA"));
    ctx_.view.setText(C::Button_plotArm, plot_.view().armed()
                                             ? inLanguage(lang, "DISARM", "DISATTIVA")
                                             : inLanguage(lang, "ARM TRIGGER", "ARMA TRIGGER"));
}

void PlotPage::showRecording() {
    const i18n::Language lang = language();
    ui::View& v = ctx_.view;
    v.setText(C::Button_plotRecord, plot_.recording() ? inLanguage(lang, "STOP REC.", "FERMA REG.")
                                                      : inLanguage(lang, "RECORD…", "REGISTRA…"));
    std::string text;
    // Tested before the plain recording case because a failed recording still counts as recording
    // until it is stopped; the button therefore keeps offering the stop.
    if (plot_.recording() && !plot_.recordingHealthy()) {
        text = inLanguage(lang, "Recording failed: ", "Registrazione fallita: ") +
               plot_.recordingFailure();
    } else if (plot_.recording()) {
        text = inLanguage(lang, "Recording ", "Registrazione ") + sizeText(plot_.recordingBytes());
    } else {
        // With no recording running, the label shows the problem kept from the last start or stop,
        // or becomes blank when there was none.
        text = recordingProblem_;
    }
    v.setText(C::Label_plotRecording, text);
}

void PlotPage::refresh() {
    if (!shown_ || ctx_.closed()) return;
    const i18n::Language lang = language();
    // Taken once, so that the rates of the channels are measured up to the same moment.
    const int32_t now = plot_.nowMs();
    std::string line;
    for (plot::Channel c : plottedChannels) {
        line += plot::channelName(c);
        line +=
            " " + oneDecimal(plot::sampleRate(plot_.series().ring(c), now, rateOverMs)) + "/s  ";
    }
    line +=
        inLanguage(lang, "polls missed ", "letture mancate ") + std::to_string(plot_.pollsMissed());
    if (const std::optional<int32_t> fired = plot_.view().firedAt())
        line += inLanguage(lang, "  triggered at ", "  trigger a ") + clockText(*fired);
    ctx_.view.setText(C::Label_plotRates, line);
    showRecording();
    showPause();
    // The canvas is set from outside and may be absent; the labels are kept up to date without it.
    if (canvas_ != nullptr) canvas_->redraw();
}

void PlotPage::Button_plotPauseClick() {
    if (ctx_.closed()) return;
    plot::PlotView& pv = plot_.view();
    if (pv.held()) {
        pv.resume();
    } else {
        pv.pause(plot_.nowMs());
    }
    refresh();
}

void PlotPage::ComboEdit_plotWindowClosePopup() {
    const int i = ctx_.view.itemIndex(C::ComboEdit_plotWindow);
    if (i < 0 || i >= static_cast<int>(std::size(plotWindowsMs))) return;
    plot_.view().setWindowMs(plotWindowsMs[i]);
    refresh();
}

void PlotPage::switchFlipped(std::size_t i) {
    if (i >= plottedCount) return;
    // The state is read from the switch rather than toggled, so the view cannot drift from what
    // the switch shows.
    plot_.view().setShown(plottedChannels[i], ctx_.view.checked(channelSwitches[i]));
    refresh();
}

void PlotPage::Button_plotArmClick() {
    plot::PlotView& pv = plot_.view();
    if (pv.armed()) {
        pv.disarm();
    } else {
        // Entry 18 gives the alarm word and bit 18 % 16 = 2; entry 5 gives bit 5 of the status
        // word. With a window of 60 000 ms, beforeMs becomes 12 000.
        const int i = ctx_.view.itemIndex(C::ComboEdit_plotTrigger);
        if (i < 0 || i >= 32) return;
        plot::Trigger t;
        t.word = i < 16 ? plot::Channel::StatusWord : plot::Channel::AlarmWord;
        t.bit = i % 16;
        // A fifth of the window before the edge.
        t.beforeMs = pv.windowMs() / 5;
        // Armed while following: the freeze shows what comes, not a pause.
        pv.resume();
        pv.arm(t);
    }
    refresh();
}

void PlotPage::Button_plotRangeClick() {
    ui::View& v = ctx_.view;
    const int i = v.itemIndex(C::ComboEdit_plotRangeChannel);
    const std::optional<int32_t> lo = tryParseInt(v.text(C::Edit_plotMin));
    const std::optional<int32_t> hi = tryParseInt(v.text(C::Edit_plotMax));
    if (i < 0 || i >= static_cast<int>(plottedCount)) return;
    // Equal limits are refused too: 100 to 100 would leave the channel a range without height to
    // be drawn in. The range set earlier stays in force.
    if (!lo || !hi || *hi <= *lo) {
        v.setText(C::Label_plotRecording,
                  inLanguage(language(), "Range: a whole minimum below a whole maximum",
                             "Scala: un minimo intero sotto un massimo intero"));
        return;
    }
    plot_.view().setManualRange(plottedChannels[static_cast<std::size_t>(i)], {*lo, *hi});
    refresh();
}

void PlotPage::Button_plotAutoClick() {
    const int i = ctx_.view.itemIndex(C::ComboEdit_plotRangeChannel);
    if (i < 0 || i >= static_cast<int>(plottedCount)) return;
    plot_.view().setAutomaticRange(plottedChannels[static_cast<std::size_t>(i)]);
    refresh();
}

plot::RecordingHeader PlotPage::recordingHeader() const {
    const drive::DeviceIdentity& id = ctx_.identity;
    plot::RecordingHeader h;
    // A negative model index means there is no model to look up, so the header's model text is
    // left empty.
    if (id.modelIndex >= 0)
        h.model =
            drive::modelName(id.modelIndex, id.brakeVariant != 0) + drive::powerText(id.powerIndex);
    h.softwareVersion = id.swVersionText;
    const Connection::OpenedLine& line = connection_.openedLine();
    h.line = line.name + " " + std::to_string(line.baudRate) + " baud " +
             std::string(serial::parityName(line.parity)) + " node " +
             std::to_string(ctx_.link.nodeId);
    h.start = std::chrono::system_clock::now();
    return h;
}

bool PlotPage::startRecording(const std::string& path) {
    std::string error;
    // Cleared first, so that a message from an earlier recording does not outlive a new start that
    // succeeds.
    recordingProblem_.clear();
    const bool ok = plot_.startRecording(path, recordingHeader(), error);
    if (!ok)
        recordingProblem_ = inLanguage(language(), "Not recorded: ", "Non registrato: ") + error;
    recordingPath_ = ok ? path : std::string();
    showRecording();
    return ok;
}

void PlotPage::stopRecording() {
    std::string error;
    // The recording may end with part of it lost; the reason is kept in recordingProblem_, where
    // showRecording finds it until the next start clears it.
    if (!plot_.stopRecording(error))
        recordingProblem_ =
            inLanguage(language(), "Recording incomplete: ", "Registrazione incompleta: ") + error;
    showRecording();
}

void PlotPage::Button_plotRecordClick() {
    if (ctx_.closed()) return;
    // Stopping comes before the operation guard is asked for, so a recording can be ended even
    // while another operation holds it.
    if (plot_.recording()) {
        stopRecording();
        return;
    }
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    ui::FileDialog dialog;
    dialog.filter = "CSV (*.csv)|*.csv|All files|*.*";
    dialog.defaultExtension = "csv";
    const std::optional<std::string> chosen = ctx_.view.chooseSaveFile(dialog);
    // The form may have been closed while the dialog was open, so this is tested again before
    // anything more is done.
    if (!chosen || ctx_.closed()) return;
    (void)startRecording(*chosen);
}

void PlotPage::Button_plotSnapshotClick() {
    if (ctx_.closed() || canvas_ == nullptr) return;
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    ui::FileDialog dialog;
    dialog.filter = "PNG (*.png)|*.png|All files|*.*";
    dialog.defaultExtension = "png";
    dialog.folder = snapshotFolder_;
    const std::optional<std::string> chosen = ctx_.view.chooseSaveFile(dialog);
    if (!chosen || ctx_.closed()) return;
    std::string error;
    if (!canvas_->savePng(*chosen, error))
        ctx_.view.setText(
            C::Label_plotRecording,
            inLanguage(language(), "Snapshot not saved: ", "Immagine non salvata: ") + error);
}

void PlotPage::drag(double fraction) {
    plot::PlotView& pv = plot_.view();
    // The fraction is a share of the window's width: 0.25 to the right in a 60 000 ms window pans
    // by -15 000 ms. A value that is not finite has no defined result in lround and is dropped.
    if (!pv.held() || !std::isfinite(fraction)) return;
    // Dragged to the right, the plot shows what came earlier.
    pv.pan(static_cast<int32_t>(-std::lround(fraction * pv.windowMs())));
    refresh();
}

void PlotPage::wheel(int steps, double at) {
    plot::PlotView& pv = plot_.view();
    // Steps multiply, so two forward give a factor of 0.64 and one back gives 1.25, which exactly
    // undoes one forward.
    if (!pv.held() || steps == 0 || !std::isfinite(at)) return;
    const plot::Span s = pv.span(plot_.nowMs());
    // The time under the pointer: with t0 = 100 000, a length of 60 000 and at = 0.25 it is 115
    // 000. The clamp keeps it within the span when the pointer is reported outside the canvas.
    const auto anchor =
        static_cast<int32_t>(s.t0 + std::lround(std::clamp(at, 0.0, 1.0) * s.length()));
    // Each step forward zooms in by a fifth.
    pv.zoom(std::pow(0.8, steps), anchor);
    refresh();
}

std::string PlotPage::valuesAt(double at) const {
    if (!std::isfinite(at)) return {};
    const plot::Span s = plot_.view().span(plot_.nowMs());
    const auto t = static_cast<int32_t>(s.t0 + std::lround(std::clamp(at, 0.0, 1.0) * s.length()));
    // The span may begin before time 0. Just the clock text is held at 0 then; the values are
    // still looked up at t itself, and a channel without one shows "-".
    std::string text = clockText(std::max(0, t));
    for (plot::Channel c : plottedChannels) {
        if (!plot_.view().shown(c)) continue;
        // A value older than two seconds is not the value at that time.
        const std::optional<int32_t> v = plot::valueAt(plot_.series().ring(c), t, 2000);
        text += "  " + std::string(plot::channelName(c)) + " " +
                (v ? std::to_string(*v) : std::string("-"));
    }
    return text;
}

}  // namespace selvane::form
