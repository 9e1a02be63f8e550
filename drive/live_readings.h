#pragma once
// The drive's live values as the polling reads them: position, status word,
// alarm word (and the rejected-parameter mask when the alarm word flags one),
// speed, current and temperatures. Each read takes the link for its own
// transaction and keeps the last good value; what is shown, and when, is the
// caller's business. Shared by the window's polling and the command-line
// tool's status and watch commands.
#include <atomic>
#include <cstdint>
#include <optional>

#include "common/result.h"
#include "drive/drive_link.h"
#include "drive/poll_cycle.h"
#include "drive/status_display.h"

namespace selvane::drive {

// What the drive says of its setup after a store pulse: alarm bit 0
// ("invalid parameters") and the invalid-parameter mask (0 while bit 0 is
// clear).
struct SetupJudgement {
    bool invalid = false;
    uint32_t mask = 0;
    friend bool operator==(const SetupJudgement&, const SetupJudgement&) = default;
};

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
    // The judgement as the last alarm word read gave it whole (the word, and
    // the mask when bit 0 was set); nothing when that read, or its mask read,
    // failed, or before the first read.
    const std::optional<SetupJudgement>& setupJudgement() const { return judgement_; }
    void storeStatusWord(uint16_t word) { statusWord_.store(word); }

    // Each returns the transaction's result (-1 with the port closed, nothing
    // sent); a failed read keeps the previous value.
    Result readPosition();
    Result readStatusWord();
    // On bit 0 set, reads the mask too (after giving the link back); a mask
    // read that failed is the result then, with the word kept.
    Result readAlarmWord();
    Result readInvalidParams();
    Result readSpeed(int16_t& speed);
    Result readCurrent(int16_t& current);
    Result readTemperatures(Temperatures& t, int32_t deviceProfile);

private:
    DriveLink& link_;
    int32_t actualPosition_ = 0;
    std::atomic<uint16_t> statusWord_{0};
    uint16_t alarmWord_ = 0;
    uint32_t invalidParams_ = 0;
    std::optional<SetupJudgement> judgement_;
};

}  // namespace selvane::drive
