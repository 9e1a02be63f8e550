#pragma once
// The motion commands of the main and details pages, shared by the window and
// the command-line tool: jog levels held for as long as a button is held,
// start, alarm reset and preset as 0 -> 1 -> 0 pulses of their bit, stop as a
// 1 -> 0 -> 1 pulse of bit 2 with 10 ms between the writes, and the emergency
// stop that holds bit 7 low until an alarm reset. Every write is a
// read-modify-write of the control word (writeControlWord).
//
// Stopping commands are delivered. A STOP, an EMERGENCY or a jog release
// whose stopping word was not confirmed by the drive's echo (no reply, a
// reply that does not answer, the link unavailable, a read that failed so
// that nothing was written) stays pending: deliverPending() sends it again,
// and every other command and control-word write sends it first and does
// nothing more while it fails. The owner calls deliverPending() on every
// polling tick and right after a lost drive answers again, until it is
// confirmed. Any confirmed write that carries the stopping state confirms it:
// a word with bit 2 low a stop, with bit 7 low an emergency (and a stop), with
// both jog bits low a jog release.
//
// Option bits. The flags of the options (incremental jog, watchdog, auto
// brake, axis torque, OUT 1..3) and of a standing emergency are taken from the
// drive's own word by the first write after forgetOptions() (called at every
// identification), so that a command writes back the options the drive holds
// instead of flags nobody has set.
#include <cstdint>
#include <functional>

#include "common/result.h"
#include "drive/command_word.h"
#include "drive/drive_link.h"

namespace selvane::drive {

// The stopping commands that may be pending, as bits.
enum PendingStop : uint8_t {
    pendingJogRelease = 1,
    pendingStop = 2,
    pendingEmergency = 4,
};

class MotionCommands {
public:
    using Pause = std::function<void(uint32_t ms)>;
    // Called where the alarm reset and the preset read the status and alarm
    // words back before their bit falls.
    using ReadBack = std::function<void()>;

    MotionCommands(DriveLink& link, Pause pause) : link_(link), pause_(std::move(pause)) {}

    CommandFlags flags;
    CommandMasks masks;

    // The control word with every governed bit forced to its flag, after a
    // pending stopping command (which, while it fails, is the result and
    // nothing else is written).
    Result write();
    // The same change of the flags made after the option bits were taken
    // from the drive (the option setters: the choice is not overwritten by
    // the drive's old value).
    Result write(const std::function<void(CommandFlags&)>& change);

    // Each command returns the first of its writes that failed (0: every one
    // was confirmed by the drive's echo). A command other than STOP,
    // EMERGENCY and a jog release first delivers what is pending, and when
    // that fails returns its result without changing a flag.
    Result jogIncPress();
    Result jogIncRelease();
    Result jogDecPress();
    Result jogDecRelease();
    // Clears both jog levels (a button released outside itself, a window that
    // loses focus or closes while a jog is held).
    Result releaseJogs();
    // Pulses start unless a jog is held or the axis already stands at the
    // target.
    struct [[nodiscard]] StartOutcome {
        bool sent = false;  // the pulse was written (or tried)
        Result result;      // the first of its writes that failed
    };
    StartOutcome startPulse(int32_t actualPosition, int32_t target);
    // A stop whose stopping write fails sends no second write (it would only
    // put bit 2 back); the whole pulse is sent again while pending.
    Result stopPulse();
    Result emergency();
    Result alarmReset(const ReadBack& readStatusAndAlarm);
    Result preset(const ReadBack& readStatusAndAlarm);
    // A start bit left high after the move ended (status bits 7 "executing"
    // and 8 "target reached" both set) is cleared.
    Result endOfCommand(bool executing, bool targetReached);

    // The stopping commands not confirmed yet (PendingStop bits; 0: none).
    uint8_t pending() const { return pending_; }
    // Sends what is pending again: the stop pulse when a stop is, else the
    // word as the flags stand (they hold the emergency and the released
    // jogs). 0 when nothing is pending any more.
    Result deliverPending();
    // The drive stopped answering: a jog held now is released, its release
    // pending, so that the first write once the drive is back clears the jog
    // levels.
    void driveLost();

    // The next write takes the option bits and a standing emergency from the
    // word it reads (an emergency that is pending is kept).
    void forgetOptions() { optionsKnown_ = false; }
    // Takes them now from a word just read from the drive.
    void adoptOptions(uint16_t word);
    bool optionsKnown() const { return optionsKnown_; }

private:
    // One read-modify-write of the control word as the flags stand, with no
    // pending delivery first; notes what its confirmation delivered.
    Result writeNow(const std::function<void(CommandFlags&)>& change = {});
    Result sendStopPulse();
    // The write of a jog release (the levels already cleared).
    Result release();
    // A confirmed write of the flags as they stand now.
    void confirmed();

    DriveLink& link_;
    Pause pause_;
    uint8_t pending_ = 0;
    bool optionsKnown_ = false;
};

}  // namespace selvane::drive
