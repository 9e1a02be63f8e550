#pragma once
// The four drive operations of a run over the real link. Each checks that the
// port is open, takes the link lock for its one transaction (or one
// read-modify-write of the control word) and releases it; it never processes
// interface events while holding it.
#include <atomic>
#include <cstdint>
#include <functional>

#include "common/result.h"
#include "drive/drive_link.h"
#include "schedule/run_services.h"

namespace selvane::schedule {

// Control-word bits the run pulses.
constexpr uint16_t startBit = 0x40;  // bit 6: start the move to the target
constexpr uint16_t stopBit = 0x04;   // bit 2: stops the axis while 0

// Receives a status word read by the run; called on the runner's thread with
// the link held, so it must neither wait for the link nor touch the window.
using StatusWordStore = std::function<void(uint16_t statusWord)>;

class LinkScheduleDrive final : public ScheduleDrive {
public:
    // lastControlWord receives every control word the bit operations read;
    // storeStatus every status word read successfully.
    LinkScheduleDrive(drive::DriveLink& link, std::atomic<uint16_t>& lastControlWord,
                      StatusWordStore storeStatus)
        : link_(link), lastControlWord_(lastControlWord), storeStatus_(std::move(storeStatus)) {}

    // Function 16 on the target register pair, high word first.
    Result WriteTarget(int32_t target) override;
    // Read the control word (function 3), keep it in lastControlWord, write
    // it back (function 6) with the bit changed, all under one lock; no
    // write when the read failed.
    Result SetStartBit(bool on) override;
    Result SetStopBit(bool on) override;
    // Reads the status word (function 4). Only a read that succeeded gives
    // a word (and stores it); a failed one, a closed port or a link that
    // cannot be taken gives its result, and the status bits shown stay as
    // they were.
    [[nodiscard]] StatusRead ReadTargetReached() override;
    // Reads the alarm word (function 4).
    Result ReadAlarmWord(uint16_t& word) override;

private:
    Result changeControlBit(uint16_t mask, bool set);

    drive::DriveLink& link_;
    std::atomic<uint16_t>& lastControlWord_;
    StatusWordStore storeStatus_;
};

}  // namespace selvane::schedule
