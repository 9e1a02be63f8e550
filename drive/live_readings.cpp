#include "drive/live_readings.h"

namespace selvane::drive {

Result LiveReadings::readPosition() {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::position, v);
    if (r == 0) actualPosition_ = v;
    return r;
}

Result LiveReadings::readStatusWord() {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::statusWord, v);
    if (r == 0) statusWord_.store(static_cast<uint16_t>(v));
    return r;
}

Result LiveReadings::readAlarmWord() {
    int32_t v = 0;
    judgement_.reset();
    const int32_t r = link_.read(Reg::alarmWord, v);
    if (r != 0) return r;
    alarmWord_ = static_cast<uint16_t>(v);
    // The rejected parameters are part of what the alarm word says: a mask
    // that could not be read fails the read (the word itself is kept), and
    // the drive's judgement of its setup is then unknown.
    if ((alarmWord_ & 1U) != 0) {
        const Result mask = readInvalidParams();
        if (mask.ok()) judgement_ = SetupJudgement{true, invalidParams_};
        return mask;
    }
    invalidParams_ = 0;
    judgement_ = SetupJudgement{false, 0};
    return r;
}

Result LiveReadings::readInvalidParams() {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::invalidParamMask, v);
    if (r == 0) invalidParams_ = static_cast<uint32_t>(v);
    return r;
}

Result LiveReadings::readSpeed(int16_t& speed) {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::speed, v);
    if (r == 0) speed = static_cast<int16_t>(static_cast<uint16_t>(v));
    return r;
}

Result LiveReadings::readCurrent(int16_t& current) {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::current, v);
    if (r == 0) current = static_cast<int16_t>(static_cast<uint16_t>(v));
    return r;
}

Result LiveReadings::readTemperatures(Temperatures& t, int32_t deviceProfile) {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::temperature, v);
    if (r == 0) t = decodeTemperatures(static_cast<uint16_t>(v), deviceProfile);
    return r;
}

}  // namespace selvane::drive
