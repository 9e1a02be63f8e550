#pragma once
// The traffic log: the last transactions the tool made with the drive, each
// with its bytes, its verdict and what it meant in the drive's register
// layout. Fed by the Modbus master from whichever thread makes a transaction
// (the interface thread, a schedule run); read by the window's traffic panel
// and printed by `selvane-cli --trace`.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "modbus/traffic.h"

namespace selvane::drive {

struct TrafficEntry {
    modbus::TransactionTrace trace;
    // The register layout in force when the transaction was made (1 or 0),
    // -1 while no drive is identified.
    int8_t profile = -1;
    uint64_t number = 0;  // counts every transaction since the log began
};

// What a transaction meant, in the layout: "read holding 13 jogSpeed = 300",
// "write holding 42 controlWord = 0x0084", "exception 2 (illegal data
// address)". Registers the layout does not name are given by number only.
std::string decodeTransaction(const modbus::TransactionTrace& t, int profile);

// Bytes as "01 03 00 0D 00 01 D4 09".
std::string hexBytes(const std::vector<uint8_t>& bytes);

// One line for a person: local time with milliseconds, request -> reply,
// verdict (with the expected CRC when it was wrong), the time the reply
// took, the decoding.
std::string traceLine(const TrafficEntry& e);

// The CSV header and one row ("." decimal point, "," separator whatever the
// locale; times in ISO 8601 with milliseconds, UTC).
std::string traceCsvHeader();
std::string traceCsvRow(const TrafficEntry& e);

struct TrafficFilter {
    bool failuresOnly = false;
    bool writesOnly = false;
    int function = 0;  // 0: every function
    bool accepts(const TrafficEntry& e) const;
};

class TrafficLog final : public modbus::TrafficObserver {
public:
    // The last `capacity` transactions are kept; older ones are dropped.
    static constexpr std::size_t defaultCapacity = 100'000;
    using ProfileSource = std::function<int()>;

    explicit TrafficLog(ProfileSource profile, std::size_t capacity = defaultCapacity)
        : profile_(std::move(profile)), capacity_(capacity) {}

    void transaction(const modbus::TransactionTrace& trace) override;

    // While paused, transactions are counted but not kept.
    void setPaused(bool paused);
    bool paused() const;
    void clear();

    std::size_t size() const;
    // Transactions seen since the log began (kept or not).
    uint64_t seen() const;
    // Of them, the records of late bytes the master read and threw away
    // after a failed transaction.
    uint64_t lateDiscarded() const;
    // The kept entries the filter accepts, oldest first; at most `limit`
    // (the newest ones) when limit is not 0.
    std::vector<TrafficEntry> entries(const TrafficFilter& filter, std::size_t limit = 0) const;
    // Entries numbered after `number`, for a view that adds what is new.
    std::vector<TrafficEntry> since(uint64_t number) const;

private:
    ProfileSource profile_;
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<TrafficEntry> entries_;
    uint64_t seen_ = 0;
    uint64_t late_ = 0;
    bool paused_ = false;
};

}  // namespace selvane::drive
