#include "form/alarm_history_page.h"

#include <cstring>
#include <filesystem>

#include "i18n/messages.h"
#include "schedule/file_io.h"

namespace selvane::form {
namespace {

using C = ui::Control;

}  // namespace

void AlarmHistoryPage::bind(Bindings& bindings) {
    bindings.on(C::Button_saveAlarms, UiEvent::Click, [this] { Button_saveAlarmsClick(); });
    bindings.on(C::Button_alarmHistory, UiEvent::Click, [this] { Button_alarmHistoryClick(); });
}

WallTime AlarmHistoryPage::now() const {
    return ctx_.settings.wallClock ? ctx_.settings.wallClock() : wallTimeNow();
}

void AlarmHistoryPage::alarmWordRead() {
    // Most reads find the word as it was: nothing to show again.
    if (history_.seen(ctx_.live.alarmWord(), now())) show();
}

void AlarmHistoryPage::clear() {
    history_.clear();
    shown_ = false;
    show();
}

void AlarmHistoryPage::show() {
    const i18n::Language language = i18n::languageOf(ctx_.italianLanguage);
    const std::vector<std::string> lines = alarmHistoryLines(history_, language);
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    if (lines.empty()) text = i18n::message(language, i18n::Message::alarmHistoryEmpty);
    ui::View& view = ctx_.view;
    view.setText(C::Text_alarmHistory, text);
    view.setVisible(C::Text_alarmHistory, shown_);
    view.setVisible(C::Text_info, !shown_);
    view.setText(C::Button_alarmHistory,
                 i18n::message(language, shown_ ? i18n::Message::alarmHistoryHide
                                                : i18n::Message::alarmHistoryShow));
    view.setEnabled(C::Button_saveAlarms, !lines.empty());
}

void AlarmHistoryPage::Button_alarmHistoryClick() {
    if (ctx_.closed()) return;
    shown_ = !shown_;
    show();
}

void AlarmHistoryPage::Button_saveAlarmsClick() {
    // The chooser runs an event loop of its own.
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation || history_.events().empty()) return;
    ui::FileDialog dialog;
    dialog.filter = alarmHistoryFilter;
    dialog.defaultExtension = alarmHistoryExtension;
    dialog.folder = folder_;
    const std::optional<std::string> chosen = ctx_.view.chooseSaveFile(dialog);
    if (!chosen || ctx_.closed()) return;
    folder_ = std::filesystem::path(*chosen).parent_path().string();
    saveFile(*chosen);
}

bool AlarmHistoryPage::saveFile(const std::string& path) {
    const i18n::Language language = i18n::languageOf(ctx_.italianLanguage);
    const schedule::FileOutcome out =
        schedule::replaceFile(path, alarmHistoryCsv(history_, language));
    if (!out.ok)
        ctx_.view.showError(i18n::message(language, i18n::Message::alarmHistoryNotSaved,
                                          {path, std::strerror(out.systemError)}));
    return out.ok;
}

}  // namespace selvane::form
