#include "form/traffic_page.h"

#include <optional>

#include "schedule/file_io.h"
#include "ui/file_dialog.h"

namespace selvane::form {
namespace {

using C = ui::Control;
using i18n::inLanguage;

// The function selector's items after "All functions".
constexpr int functions[] = {3, 4, 6, 16};

bool endsWithCsv(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& ch : tail) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return tail == ".csv";
}

}  // namespace

std::string trafficText(const std::vector<drive::TrafficEntry>& entries, bool csv) {
    // The CSV header and rows end with their line ends, a line does not.
    std::string text = csv ? drive::traceCsvHeader() : std::string();
    for (const drive::TrafficEntry& e : entries)
        text += csv ? drive::traceCsvRow(e) : drive::traceLine(e) + "\n";
    return text;
}

void TrafficPage::bind(Bindings& b) {
    b.on(C::Button_traffic, UiEvent::Click, [this] { Button_trafficClick(); });
    b.on(C::Button_trafficClose, UiEvent::Click, [this] { Button_trafficCloseClick(); });
    b.on(C::Button_trafficPause, UiEvent::Click, [this] { Button_trafficPauseClick(); });
    b.on(C::Switch_trafficFailures, UiEvent::Switch, [this] { filterChanged(); });
    b.on(C::Switch_trafficWrites, UiEvent::Switch, [this] { filterChanged(); });
    b.on(C::ComboEdit_trafficFunction, UiEvent::ClosePopup, [this] { filterChanged(); });
    b.on(C::Button_trafficSave, UiEvent::Click, [this] { Button_trafficSaveClick(); });
}

i18n::Language TrafficPage::language() const { return i18n::languageOf(ctx_.italianLanguage); }

void TrafficPage::Button_trafficClick() {
    if (ctx_.closed() || shown_) return;
    ui::View& v = ctx_.view;
    if (v.itemIndex(C::ComboEdit_trafficFunction) < 0)
        v.setItemIndex(C::ComboEdit_trafficFunction, 0);
    shown_ = true;
    // Laid over the details page, which stays shown beneath (its indicators
    // go on being painted as the details page's).
    v.setVisible(C::Panel_traffic, true);
    refresh();
}

void TrafficPage::Button_trafficCloseClick() {
    if (ctx_.closed() || !shown_) return;
    close();
}

void TrafficPage::close() {
    if (!shown_) return;
    shown_ = false;
    ctx_.view.setVisible(C::Panel_traffic, false);
}

void TrafficPage::Button_trafficPauseClick() {
    // Paused, the page keeps what it shows while the log goes on taking
    // every transaction (a save takes them all).
    frozen_ = !frozen_;
    showTexts();
    if (!frozen_) refresh();
}

void TrafficPage::filterChanged() {
    const ui::View& v = ctx_.view;
    filter_.failuresOnly = v.checked(C::Switch_trafficFailures);
    filter_.writesOnly = v.checked(C::Switch_trafficWrites);
    const int i = v.itemIndex(C::ComboEdit_trafficFunction);
    filter_.function = i >= 1 && i <= static_cast<int>(std::size(functions))
                           ? functions[static_cast<std::size_t>(i - 1)]
                           : 0;
    const bool wasFrozen = frozen_;
    frozen_ = false;  // a new filter shows its own entries
    refresh();
    frozen_ = wasFrozen;
}

uint64_t TrafficPage::framesThrownAway() {
    // The gateway's count lives in the port driver, which the schedule
    // runner's transactions change: it is read only while the link is free
    // (never waited for: this runs on the interface thread).
    if (const serial::LinkGuard held = ctx_.link.flags().tryAcquire()) {
        serial::SerialLink& s = ctx_.link.serial();
        const bool open = s.isOpen(serial::SerialLink::activePort);
        const serial::Handle h = open ? s.active().handle : serial::invalidHandle;
        const uint64_t count = open ? s.driver().discardedFrames(h) : 0;
        // Another connection (a reconnect may get the same handle number,
        // whose count then starts again from 0): what the last one threw
        // away stays counted.
        if (h != gatewayHandle_ || count < gatewayCount_) {
            gatewayEarlier_ += gatewayCount_;
            gatewayHandle_ = h;
        }
        gatewayCount_ = count;
    }
    return log_.lateDiscarded() + gatewayEarlier_ + gatewayCount_;
}

void TrafficPage::showTexts() {
    const i18n::Language lang = language();
    ctx_.view.setText(C::Button_trafficPause, frozen_ ? inLanguage(lang, "RESUME", "RIPRENDI")
                                                      : inLanguage(lang, "PAUSE", "PAUSA"));
    const uint64_t late = framesThrownAway();
    ctx_.view.setText(C::Label_trafficCount,
                      std::to_string(log_.size()) + inLanguage(lang, " kept, ", " tenute, ") +
                          std::to_string(log_.seen()) +
                          inLanguage(lang, " since the window opened; ", " dall'apertura; ") +
                          std::to_string(late) +
                          (late == 1 ? inLanguage(lang, " late or stray frame thrown away",
                                                  " trama tardiva o estranea scartata")
                                     : inLanguage(lang, " late or stray frames thrown away",
                                                  " trame tardive o estranee scartate")));
}

void TrafficPage::refresh() {
    if (!shown_ || ctx_.closed()) return;
    showTexts();
    if (frozen_) return;
    ctx_.view.setText(C::Text_traffic, trafficText(log_.entries(filter_, shownLines), false));
}

bool TrafficPage::save(const std::string& path, std::string& error) const {
    const schedule::FileOutcome out =
        schedule::replaceFile(path, trafficText(log_.entries(filter_), endsWithCsv(path)));
    if (!out.ok) error = out.describe(language());
    return out.ok;
}

void TrafficPage::Button_trafficSaveClick() {
    if (ctx_.closed()) return;
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    ui::FileDialog dialog;
    dialog.filter = "Text (*.txt)|*.txt|CSV (*.csv)|*.csv|All files|*.*";
    dialog.defaultExtension = "txt";
    const std::optional<std::string> chosen = ctx_.view.chooseSaveFile(dialog);
    if (!chosen || ctx_.closed()) return;
    std::string error;
    if (!save(*chosen, error)) ctx_.view.setText(C::Label_trafficCount, error);
}

}  // namespace selvane::form
