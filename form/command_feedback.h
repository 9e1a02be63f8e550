#pragma once
// What a command the drive took did, said where the technician looks: an
// alarm reset that leaves alarms standing names them ("still active: ..."),
// and a preset says in the information line (where the model line stands)
// that it was done, or the drive's preset error. A word of this kind gives
// way to the model line at the next page change.
#include <string>

#include "form/form_context.h"
#include "form/polling.h"

namespace selvane::form {

class CommandFeedback {
public:
    CommandFeedback(FormContext& ctx, Polling& polling) : ctx_(ctx), polling_(polling) {}

    // After an alarm reset whose writes reached the drive: the alarm word is
    // read once more (a drive may take a moment to clear what it can) and
    // what still stands is named. A read that fails says nothing.
    void alarmResetDone();
    // After a preset whose writes reached the drive, likewise.
    void presetDone();
    // A page was shown: a word of ours in the information line gives way to
    // the model line (a word another part put there stays).
    void pageShown();

private:
    void showNotice(const std::string& text, uint32_t colour);

    FormContext& ctx_;
    Polling& polling_;
    std::string notice_;  // the word of ours the information line shows, if any
};

}  // namespace selvane::form
