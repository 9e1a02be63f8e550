#pragma once
// The motion commands of the main and details pages, shared by the window and
// the command-line tool: jog levels held for as long as a button is held,
// start, alarm reset and preset as 0 -> 1 -> 0 pulses of their bit, stop as a
// 1 -> 0 -> 1 pulse of bit 2 with 10 ms between the writes, and the emergency
// stop that holds bit 7 low until an alarm reset. Every write is a
// read-modify-write of the control word (writeControlWord); the command
// results are not looked at, a failed write is simply not carried out by the
// drive.
#include <cstdint>
#include <functional>

#include "drive/command_word.h"
#include "drive/drive_link.h"

namespace selvane::drive {

class MotionCommands {
public:
    using Pause = std::function<void(uint32_t ms)>;
    // Called where the alarm reset and the preset read the status and alarm
    // words back before their bit falls.
    using ReadBack = std::function<void()>;

    MotionCommands(DriveLink& link, Pause pause) : link_(link), pause_(std::move(pause)) {}

    CommandFlags flags;
    CommandMasks masks;

    // The control word with every governed bit forced to its flag.
    int32_t write();
    // The first write that failed since the last call (0: every write went
    // through). The window does not look; the command-line tool reports it.
    int32_t takeFirstFailure();

    void jogIncPress();
    void jogIncRelease();
    void jogDecPress();
    void jogDecRelease();
    // Clears both jog levels (a button released outside itself, a window that
    // loses focus or closes while a jog is held).
    void releaseJogs();
    // Pulses start unless a jog is held or the axis already stands at the
    // target; true when the pulse was sent.
    bool startPulse(int32_t actualPosition, int32_t target);
    void stopPulse();
    void emergency();
    void alarmReset(const ReadBack& readStatusAndAlarm);
    void preset(const ReadBack& readStatusAndAlarm);
    // A start bit left high after the move ended (status bits 7 "executing"
    // and 8 "target reached" both set) is cleared.
    void endOfCommand(bool executing, bool targetReached);

private:
    DriveLink& link_;
    Pause pause_;
    int32_t firstFailure_ = 0;
};

}  // namespace selvane::drive
