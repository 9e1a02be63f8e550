#pragma once
// The alarm history on the details page: every alarm word the window reads
// (the polling of the main, details and schedule pages, the read-back of the
// parameter pages, the alarm reset) goes into the history of the drive
// connected. The button over the page's third column shows the alarms, the
// latest first with the times they rose and cleared, in the place of the
// drive's information block (and the block again); SAVE CSV writes the whole
// history to a file. A port closed on purpose ends the history (the next
// drive starts a new one).
#include <string>

#include "form/alarm_history.h"
#include "form/bindings.h"
#include "form/form_context.h"

namespace selvane::form {

// The file chooser's filter and extension for the history.
inline constexpr const char* alarmHistoryFilter = "CSV files: (*.csv)|*.csv|All files|*.*";
inline constexpr const char* alarmHistoryExtension = "csv";

class AlarmHistoryPage {
public:
    explicit AlarmHistoryPage(FormContext& ctx) : ctx_(ctx) {}
    void bind(Bindings& bindings);

    // An alarm word the drive answered, now in the live readings.
    void alarmWordRead();
    // The port was closed on purpose: the history of that drive ends.
    void clear();
    // Shows the history on the details page (after a language change too).
    void show();

    // Shows the history in the information block's place, or the block again.
    void Button_alarmHistoryClick();
    bool historyShown() const { return shown_; }
    void Button_saveAlarmsClick();
    // SAVE CSV after the dialog: false when the file could not be written,
    // said in a message.
    bool saveFile(const std::string& path);

    const AlarmHistory& history() const { return history_; }

private:
    WallTime now() const;

    FormContext& ctx_;
    AlarmHistory history_;
    bool shown_ = false;
    std::string folder_;  // where the chooser starts: the last file's folder
};

}  // namespace selvane::form
