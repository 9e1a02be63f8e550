#pragma once
// selvane-cli --trace: every transaction with the drive as a line on
// standard error, as it happens (the same line the window's traffic log
// shows), in the register layout of the drive once it is identified.
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>

#include "modbus/traffic.h"

namespace selvane::cli {

class TraceWriter final : public modbus::TrafficObserver {
public:
    explicit TraceWriter(std::ostream& err) : err_(err) {}

    void transaction(const modbus::TransactionTrace& trace) override;
    // The layout the registers are named in: 1 or 0; -1 (by number only)
    // until the drive is identified.
    void setProfile(int profile) { profile_.store(profile); }
    // Late replies read and thrown away after a failed transaction so far.
    uint64_t lateDiscarded() const { return late_.load(); }

private:
    std::ostream& err_;
    std::mutex mutex_;  // a schedule run reports from its own thread
    std::atomic<int> profile_{-1};
    uint64_t number_ = 0;
    std::atomic<uint64_t> late_{0};
};

}  // namespace selvane::cli
