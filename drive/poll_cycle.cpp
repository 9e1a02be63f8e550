#include "drive/poll_cycle.h"

namespace selvane::drive {

PollStep nextPollStep(int32_t& pollSlot, bool commLost) {
    constexpr int32_t reconnectSlot = 11;
    PollStep step;
    if (commLost) pollSlot = reconnectSlot;
    switch (pollSlot) {
        case 0:
        case 2:
        case 5:
        case 7: step.extra = ExtraRead::Current; break;
        case 1:
        case 3:
        case 6: step.extra = ExtraRead::Speed; break;
        case 4: step.extra = ExtraRead::Temperatures; break;
        case reconnectSlot: step.extra = ExtraRead::Reconnect; break;
        default: pollSlot = 0; break;
    }
    ++pollSlot;
    // A reconnect tick leaves the slot above 10 and reads nothing more.
    step.readPositionStatusAlarm = pollSlot <= 10;
    return step;
}

Temperatures decodeTemperatures(uint16_t raw, int32_t deviceProfile) {
    Temperatures t;
    if (deviceProfile == 1) {
        t.motor = static_cast<int8_t>(raw >> 8);
        t.electronics = static_cast<int8_t>(raw & 0xFF);
    } else {
        t.motor = static_cast<int16_t>(raw);
    }
    return t;
}

}  // namespace selvane::drive
