#include "drive/live_readings.h"

namespace selvane::drive {

int32_t LiveReadings::readPosition() {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::position, v);
    if (r == 0) actualPosition_ = v;
    return r;
}

int32_t LiveReadings::readStatusWord() {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::statusWord, v);
    if (r == 0) statusWord_.store(static_cast<uint16_t>(v));
    return r;
}

int32_t LiveReadings::readAlarmWord() {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::alarmWord, v);
    if (r != 0) return r;
    alarmWord_ = static_cast<uint16_t>(v);
    if ((alarmWord_ & 1U) != 0)
        readInvalidParams();
    else
        invalidParams_ = 0;
    return r;
}

int32_t LiveReadings::readInvalidParams() {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::invalidParamMask, v);
    if (r == 0) invalidParams_ = static_cast<uint32_t>(v);
    return r;
}

int32_t LiveReadings::readSpeed(int16_t& speed) {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::speed, v);
    if (r == 0) speed = static_cast<int16_t>(static_cast<uint16_t>(v));
    return r;
}

int32_t LiveReadings::readCurrent(int16_t& current) {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::current, v);
    if (r == 0) current = static_cast<int16_t>(static_cast<uint16_t>(v));
    return r;
}

int32_t LiveReadings::readTemperatures(Temperatures& t, int32_t deviceProfile) {
    int32_t v = 0;
    const int32_t r = link_.read(Reg::temperature, v);
    if (r == 0) t = decodeTemperatures(static_cast<uint16_t>(v), deviceProfile);
    return r;
}

}  // namespace selvane::drive
