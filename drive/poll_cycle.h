#pragma once
// The rotation of the polling tick. Every tick reads position, status word
// and alarm word plus one extra value in turn, so that a tick stays short on
// a 9600-baud line: over eight ticks speed, current, speed, temperatures,
// current, speed, current, nothing. While the drive is lost every tick only
// tries to identify it again.
#include <cstdint>

namespace selvane::drive {

enum class ExtraRead { None, Current, Speed, Temperatures, Reconnect };

// The tick's interval, and the longer one while a lost drive stays away:
// from the sixth reconnect in a row that failed on.
constexpr uint32_t pollTickMs = 50;
constexpr uint32_t slowPollTickMs = 750;
constexpr int failedReconnectsBeforeSlowTicks = 6;

struct PollStep {
    ExtraRead extra = ExtraRead::None;
    bool readPositionStatusAlarm = false;
};

// Decides one tick and advances the slot counter (0 after a reset of the
// page or the layout; 11 marks a reconnect tick).
PollStep nextPollStep(int32_t& pollSlot, bool commLost);

// The temperature register: layout 1 carries the motor temperature in the
// high byte and the electronics in the low byte, each a signed 8-bit °C;
// layout 0 one signed 16-bit °C (and no electronics value).
struct Temperatures {
    int motor = 0;
    int electronics = 0;
};
Temperatures decodeTemperatures(uint16_t raw, int32_t deviceProfile);

}  // namespace selvane::drive
