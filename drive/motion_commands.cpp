#include "drive/motion_commands.h"

#include <utility>

namespace selvane::drive {

int32_t MotionCommands::write() {
    const int32_t result = writeControlWord(link_, flags, masks);
    if (result != 0 && firstFailure_ == 0) firstFailure_ = result;
    return result;
}

int32_t MotionCommands::takeFirstFailure() { return std::exchange(firstFailure_, 0); }

void MotionCommands::jogIncPress() {
    if (!flags.jogMinus && !flags.start) flags.jogPlus = true;
    write();
}

void MotionCommands::jogIncRelease() {
    flags.jogPlus = false;
    write();
}

void MotionCommands::jogDecPress() {
    if (!flags.jogPlus && !flags.start) flags.jogMinus = true;
    write();
}

void MotionCommands::jogDecRelease() {
    flags.jogMinus = false;
    write();
}

void MotionCommands::releaseJogs() {
    if (!flags.jogPlus && !flags.jogMinus) return;
    flags.jogPlus = false;
    flags.jogMinus = false;
    write();
}

bool MotionCommands::startPulse(int32_t actualPosition, int32_t target) {
    if (flags.jogMinus || flags.jogPlus) return false;
    if (actualPosition == target) return false;
    flags.start = true;
    write();
    flags.start = false;
    write();
    return true;
}

void MotionCommands::stopPulse() {
    flags.stop = true;
    write();
    pause_(10);
    flags.stop = false;
    write();
}

void MotionCommands::emergency() {
    flags.emergency = false;
    write();
    flags.emergency = true;
    write();
}

void MotionCommands::alarmReset(const ReadBack& readStatusAndAlarm) {
    flags.alarmReset = false;
    write();
    pause_(10);
    flags.emergency = false;
    flags.alarmReset = true;
    write();
    if (readStatusAndAlarm) readStatusAndAlarm();
    flags.alarmReset = false;
    write();
}

void MotionCommands::preset(const ReadBack& readStatusAndAlarm) {
    flags.setPreset = false;
    write();
    pause_(10);
    flags.setPreset = true;
    write();
    if (readStatusAndAlarm) readStatusAndAlarm();
    flags.setPreset = false;
    write();
}

void MotionCommands::endOfCommand(bool executing, bool targetReached) {
    if (!executing || !targetReached) return;
    flags.start = false;
    write();
}

}  // namespace selvane::drive
