#pragma once
// A serial port played from a script on a virtual clock: every request the
// master writes is handed to `answer`, which says which bytes arrive back
// and when. Reads wait on the virtual clock as a real port waits on the real
// one (the record's time-outs), so the master's timing can be examined
// without waiting, and bytes of one answer may arrive during the next
// transaction. Shared by the tests and the fuzz target of the reply reader.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "common/clock.h"
#include "serial/port_driver.h"

namespace selvane::testing {

class VirtualClock : public TickClock {
public:
    uint32_t nowMs() override { return now_; }
    void sleepMs(uint32_t ms) override { now_ += ms; }
    void advanceTo(uint32_t t) { now_ = std::max(now_, t); }

private:
    uint32_t now_ = 1000;
};

// A byte that reaches the port at a moment of the virtual clock.
struct Arrival {
    uint32_t atMs;
    uint8_t byte;
};

// The bytes, one millisecond apart from `from` on.
inline std::vector<Arrival> arriving(uint32_t from, std::span<const uint8_t> bytes) {
    std::vector<Arrival> out;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out.push_back({from + static_cast<uint32_t>(i), bytes[i]});
    return out;
}

class ScriptedPort : public serial::PortDriver {
public:
    explicit ScriptedPort(VirtualClock& clock) : clock_(clock) {}

    // The drive: called with each request and the time it was sent.
    std::function<std::vector<Arrival>(std::span<const uint8_t> request, uint32_t sentAt)> answer;
    // Once set, every read and write fails, as on a line that hung up.
    bool hungUp = false;
    std::vector<std::vector<uint8_t>> requests;

    serial::Handle open(const std::string&, serial::OpenFailure& failure) override {
        failure = {};
        return 3;
    }
    bool close(serial::Handle) override { return true; }
    bool getLineState(serial::Handle, serial::LineSettings& out) override {
        out = line_;
        return true;
    }
    bool setLineState(serial::Handle, const serial::LineSettings& in) override {
        line_ = in;
        return true;
    }
    bool getTimeouts(serial::Handle, serial::Timeouts& out) override {
        out = timeouts_;
        return true;
    }
    bool setTimeouts(serial::Handle, const serial::Timeouts& in) override {
        timeouts_ = in;
        return true;
    }
    bool setupQueues(serial::Handle, uint32_t, uint32_t) override { return true; }
    // Drops what has arrived; bytes still on their way stay on their way.
    bool purge(serial::Handle, unsigned flags) override {
        if ((flags & (serial::purgeRxAbort | serial::purgeRxClear)) != 0)
            std::erase_if(pending_, [&](const Arrival& a) { return a.atMs <= clock_.nowMs(); });
        return true;
    }
    bool read(serial::Handle, uint8_t* buffer, uint32_t n, uint32_t& got) override {
        got = 0;
        if (hungUp) return false;
        const uint32_t deadline = clock_.nowMs() + timeouts_.readTotalTimeoutMultiplier * n +
                                  timeouts_.readTotalTimeoutConstant;
        while (got < n) {
            uint32_t limit = deadline;
            if (got > 0 && timeouts_.readIntervalTimeout > 0)
                limit = std::min(limit, clock_.nowMs() + timeouts_.readIntervalTimeout);
            if (pending_.empty() || pending_.front().atMs > limit) {
                clock_.advanceTo(limit);
                return true;
            }
            clock_.advanceTo(pending_.front().atMs);
            buffer[got++] = pending_.front().byte;
            pending_.erase(pending_.begin());
        }
        return true;
    }
    bool write(serial::Handle, const uint8_t* buffer, uint32_t n, uint32_t& written) override {
        written = 0;
        if (hungUp) return false;
        written = n;
        requests.emplace_back(buffer, buffer + n);
        if (answer) {
            for (const Arrival& a : answer(requests.back(), clock_.nowMs())) pending_.push_back(a);
            std::stable_sort(pending_.begin(), pending_.end(),
                             [](const Arrival& a, const Arrival& b) { return a.atMs < b.atMs; });
        }
        return true;
    }

private:
    VirtualClock& clock_;
    serial::LineSettings line_;
    serial::Timeouts timeouts_;
    std::vector<Arrival> pending_;
};

}  // namespace selvane::testing
