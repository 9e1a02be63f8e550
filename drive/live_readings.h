#pragma once
// The drive's live values as the polling reads them: position, status word,
// alarm word (and the rejected-parameter mask when the alarm word flags one),
// speed, current and temperatures. Each read takes the link for its own
// transaction and keeps the last good value; what is shown, and when, is the
// caller's business. Shared by the window's polling and the command-line
// tool's status and watch commands.
#include <atomic>
#include <cstdint>

#include "drive/drive_link.h"
#include "drive/poll_cycle.h"
#include "drive/status_display.h"

namespace selvane::drive {

class LiveReadings {
public:
    explicit LiveReadings(DriveLink& link) : link_(link) {}

    // Last values read. The status word is also written by the schedule
    // runner's arrival check, from its own thread.
    int32_t actualPosition() const { return actualPosition_; }
    uint16_t statusWord() const { return statusWord_.load(); }
    uint16_t alarmWord() const { return alarmWord_; }
    WordBits statusBits() const { return bitsOf(statusWord()); }
    WordBits alarmBits() const { return bitsOf(alarmWord_); }
    // 0 whenever the alarm word's bit 0 (invalid parameters) is clear.
    uint32_t invalidParams() const { return invalidParams_; }
    void storeStatusWord(uint16_t word) { statusWord_.store(word); }

    // Each returns the transaction's result (-1 with the port closed, nothing
    // sent); a failed read keeps the previous value.
    int32_t readPosition();
    int32_t readStatusWord();
    // On bit 0 set, reads the mask too (after giving the link back).
    int32_t readAlarmWord();
    int32_t readInvalidParams();
    int32_t readSpeed(int16_t& speed);
    int32_t readCurrent(int16_t& current);
    int32_t readTemperatures(Temperatures& t, int32_t deviceProfile);

private:
    DriveLink& link_;
    int32_t actualPosition_ = 0;
    std::atomic<uint16_t> statusWord_{0};
    uint16_t alarmWord_ = 0;
    uint32_t invalidParams_ = 0;
};

}  // namespace selvane::drive
