#pragma once
// Why a run ended, and the sentence that tells the technician. The window
// shows it on the schedule page and selvane-cli prints it, so both say the
// same thing.
#include <cstdint>
#include <string>

#include "i18n/texts.h"

namespace selvane::schedule {

struct RunEnd {
    enum class Reason : uint8_t {
        Completed,       // a single run did its last step
        Stopped,         // STOP, EMERGENCY or the window closing
        TargetNotTaken,  // a step's target write failed: no start pulse was sent
        StartNotTaken,   // a write of a step's start pulse failed
        DriveLost,       // a status read got no good answer
        Alarm,           // the drive reports "Alarm occurred"
    };
    // What became of the stop pulses the run sent.
    enum class Stop : uint8_t {
        NotSent,      // none was needed
        Delivered,    // every one reached the drive
        NotTaken,     // the stopping write did not reach it, even when tried again
        NotReleased,  // the axis was stopped, but the write that ends the pulse did not reach it
    };

    Reason reason = Reason::Completed;
    int32_t step = 0;    // 0-based: the step under way when the run ended
    int32_t target = 0;  // that step's target
    // The result of the transaction that failed (target, start pulse, status
    // read).
    int32_t result = 0;
    // Alarm: the alarm word, when it could be read (alarmRead 0).
    uint16_t alarmWord = 0;
    int32_t alarmRead = 0;
    Stop stop = Stop::NotSent;
    int32_t stopResult = 0;  // the last try's result when a stop write failed

    bool stopFailed() const { return stop == Stop::NotTaken || stop == Stop::NotReleased; }
    // The run ended because of the drive or the link, or a stop did not
    // reach the drive.
    bool failed() const {
        return (reason != Reason::Completed && reason != Reason::Stopped) || stopFailed();
    }
};

// Why the run ended, for the technician: which step failed and why, the
// alarm by name, a stop that did not reach the drive. Empty for a run that
// completed, or was stopped with every stop pulse delivered.
std::string describeRunEnd(const RunEnd& end, i18n::Language language);

}  // namespace selvane::schedule
