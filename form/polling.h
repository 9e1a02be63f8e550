#pragma once
// The polling of the main, details and schedule pages. Every tick of Timer1 (50 ms,
// 750 ms while a lost drive stays away) reads position, status word and alarm
// word plus one value in turn (speed, current or temperatures) and shows
// them; while the drive is lost a tick only looks for it again, opening the
// port anew when its line went away. Timer2 (700 ms) refreshes the position
// on the parameter pages.
//
// A tick lets the interface process its events before, between and after its
// reads (never while it holds the link), so the window stays alive and a
// button pressed meanwhile runs at once. It works only when nothing else
// talks to the drive: no user operation, no schedule step holding the
// polling, a free link, and a port that is open (or is being opened again
// after its line went away); otherwise it skips and the next one tries.
// Ticks never overlap. A tick of either timer first sends a stop, emergency
// or jog release that the drive has not confirmed (drive/motion_commands.h).
#include <cstdint>
#include <functional>

#include "common/result.h"
#include "form/bindings.h"
#include "form/connection.h"
#include "form/form_context.h"
#include "form/hooks.h"
#include "form/identification_view.h"
#include "form/reentry.h"
#include "form/status_display.h"
#include "plot/series.h"

namespace selvane::form {

class Polling {
public:
    Polling(FormContext& ctx, Connection& connection, DriveIdentification& identification,
            StatusDisplay& status)
        : ctx_(ctx), connection_(connection), identification_(identification), status_(status) {}
    void bind(Bindings& bindings);

    // The polling tick.
    void Timer1Timer();
    // The position refresh of the parameter pages.
    void Timer2Timer();

    // The reads as the window shows them; each returns the transaction's
    // result (drive/live_readings.h). A failed position read from a drive
    // that was answering greys the indicators once and marks the drive lost
    // (a closed port or an unavailable link asked nothing of the drive and
    // marks nothing). Every status read ends with the end-of-command rule;
    // every alarm read repaints the indicators unless the drive is lost.
    Result readPosition();
    Result readStatusWord();
    Result readAlarmWord();
    Result readSpeed();
    Result readCurrent();
    Result readTemperatures();

    // Work run at the end of every tick of either timer that the window
    // survived, whether it read or skipped.
    void onTickEnded(std::function<void()> work) { tickEnded_.add(std::move(work)); }
    // Work run after every alarm word the drive answered (the alarm history).
    void onAlarmWordRead(std::function<void()> work) { alarmWordRead_.add(std::move(work)); }

    // Where every read hands what it got, when it got it: result 0 with the
    // value, or the failed transaction's result (a read that asked nothing of
    // the drive hands nothing). For the plot and the recording.
    using SampleSink = std::function<void(plot::Channel, int32_t result, int32_t value)>;
    void setSampleSink(SampleSink sink) { sink_ = std::move(sink); }

private:
    // Sends a pending stop, emergency or jog release again.
    void deliverPending();
    // Timer1 runs on the main, details and schedule pages only.
    bool pollingPage() const;
    bool mayPoll() const;
    // The reads of one tick that was allowed to work.
    void pollStep();
    // Lets the interface process its events between two reads; false when
    // the tick must stop (the window closed, or another page is shown).
    bool between();
    void sampled(plot::Channel c, int32_t result, int32_t value) const;

    FormContext& ctx_;
    Connection& connection_;
    DriveIdentification& identification_;
    StatusDisplay& status_;
    ReentryFlag tick_;
    ReentryFlag positionTick_;
    Hooks tickEnded_;
    Hooks alarmWordRead_;
    SampleSink sink_;
};

}  // namespace selvane::form
