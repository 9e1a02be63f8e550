#include "drive/motion_commands.h"

#include <utility>

namespace selvane::drive {
namespace {

// The first failure of a command's writes.
Result firstOf(Result a, Result b) { return a.ok() ? b : a; }

}  // namespace

Result MotionCommands::writeNow(const std::function<void(CommandFlags&)>& change) {
    const Result result = writeControlWord(link_, [&](uint16_t word) {
        if (!optionsKnown_) adoptOptions(word);
        if (change) change(flags);
        return composeControlWord(word, flags, masks);
    });
    // A change asked for stays made whether or not its word was taken: the
    // read-back of the options shows what the drive holds.
    if (result.ok()) confirmed();
    return result;
}

void MotionCommands::adoptOptions(uint16_t word) {
    // An emergency pending here is the technician's: the drive's old bit 7
    // does not undo it.
    adoptControlWord(word, flags, masks, (pending_ & pendingEmergency) == 0);
    optionsKnown_ = true;
}

void MotionCommands::confirmed() {
    if (flags.stop) pending_ &= static_cast<uint8_t>(~pendingStop);
    // An emergency stop holds the axis harder than a stop.
    if (flags.emergency) pending_ &= static_cast<uint8_t>(~(pendingEmergency | pendingStop));
    if (!flags.jogPlus && !flags.jogMinus) pending_ &= static_cast<uint8_t>(~pendingJogRelease);
}

Result MotionCommands::deliverPending() {
    if (pending_ == 0) return 0;
    if ((pending_ & pendingStop) != 0) return sendStopPulse();
    return writeNow();
}

Result MotionCommands::write() {
    if (const Result p = deliverPending(); !p.ok()) return p;
    return writeNow();
}

Result MotionCommands::write(const std::function<void(CommandFlags&)>& change) {
    if (const Result p = deliverPending(); !p.ok()) return p;
    return writeNow(change);
}

void MotionCommands::driveLost() {
    if (!flags.jogPlus && !flags.jogMinus) return;
    flags.jogPlus = false;
    flags.jogMinus = false;
    pending_ |= pendingJogRelease;
}

Result MotionCommands::jogIncPress() {
    if (const Result p = deliverPending(); !p.ok()) return p;
    if (!flags.jogMinus && !flags.start) flags.jogPlus = true;
    return writeNow();
}

Result MotionCommands::release() {
    // Whatever is pending goes with the release: every word written now has
    // both jog bits low.
    if (pending_ != 0) return deliverPending();
    return writeNow();
}

Result MotionCommands::jogIncRelease() {
    if (flags.jogPlus) pending_ |= pendingJogRelease;
    flags.jogPlus = false;
    return release();
}

Result MotionCommands::jogDecPress() {
    if (const Result p = deliverPending(); !p.ok()) return p;
    if (!flags.jogPlus && !flags.start) flags.jogMinus = true;
    return writeNow();
}

Result MotionCommands::jogDecRelease() {
    if (flags.jogMinus) pending_ |= pendingJogRelease;
    flags.jogMinus = false;
    return release();
}

Result MotionCommands::releaseJogs() {
    if (!flags.jogPlus && !flags.jogMinus) return 0;
    flags.jogPlus = false;
    flags.jogMinus = false;
    pending_ |= pendingJogRelease;
    return release();
}

MotionCommands::StartOutcome MotionCommands::startPulse(int32_t actualPosition, int32_t target) {
    if (flags.jogMinus || flags.jogPlus) return {};
    if (actualPosition == target) return {};
    if (const Result p = deliverPending(); !p.ok()) return {true, p};
    flags.start = true;
    const Result high = writeNow();
    flags.start = false;
    const Result low = writeNow();
    return {true, firstOf(high, low)};
}

Result MotionCommands::stopPulse() {
    pending_ |= pendingStop;
    return sendStopPulse();
}

Result MotionCommands::sendStopPulse() {
    flags.stop = true;
    const Result low = writeNow();
    flags.stop = false;
    if (!low.ok()) return low;
    pause_(10);
    return writeNow();
}

Result MotionCommands::emergency() {
    // The falling edge of bit 7 starts from a high bit, unless an emergency
    // is still to be confirmed: bit 7 is then never written high.
    Result first = 0;
    if ((pending_ & pendingEmergency) == 0) {
        flags.emergency = false;
        first = writeNow();
    }
    flags.emergency = true;
    pending_ |= pendingEmergency;
    return firstOf(first, writeNow());
}

Result MotionCommands::alarmReset(const ReadBack& readStatusAndAlarm) {
    if (const Result p = deliverPending(); !p.ok()) return p;
    flags.alarmReset = false;
    Result result = writeNow();
    pause_(10);
    flags.emergency = false;
    flags.alarmReset = true;
    result = firstOf(result, writeNow());
    if (readStatusAndAlarm) readStatusAndAlarm();
    flags.alarmReset = false;
    return firstOf(result, writeNow());
}

Result MotionCommands::preset(const ReadBack& readStatusAndAlarm) {
    if (const Result p = deliverPending(); !p.ok()) return p;
    flags.setPreset = false;
    Result result = writeNow();
    pause_(10);
    flags.setPreset = true;
    result = firstOf(result, writeNow());
    if (readStatusAndAlarm) readStatusAndAlarm();
    flags.setPreset = false;
    return firstOf(result, writeNow());
}

Result MotionCommands::endOfCommand(bool executing, bool targetReached) {
    if (!executing || !targetReached) return 0;
    flags.start = false;
    return write();
}

}  // namespace selvane::drive
