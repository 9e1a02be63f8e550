#pragma once
// A drive that answers at once from a register model, on a virtual clock:
// every request the master writes is answered by the simulator's reply
// function over the model's registers (the simulator's own thread, clock and
// axis play no part), so a test sets a register and sees exactly what the
// window makes of it. Every request is kept, decoded, for the test to check
// what was asked in which order. Silent, it answers nothing (a time-out costs
// no real time); hung up, every read and write fails and the line reports
// itself gone.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "scripted_port.h"
#include "sim/drive_model.h"
#include "sim/options.h"
#include "sim/rtu_slave.h"

namespace selvane::testing {

// One request as the master sent it: function, start register, and the
// register count (functions 3, 4, 16) or the value written (function 6).
struct Request {
    uint8_t function = 0;
    uint16_t start = 0;
    uint16_t countOrValue = 0;
    friend bool operator==(const Request&, const Request&) = default;
};

inline Request decodeRequest(std::span<const uint8_t> frame) {
    if (frame.size() < 6) return {};
    return {frame[1], static_cast<uint16_t>(frame[2] << 8 | frame[3]),
            static_cast<uint16_t>(frame[4] << 8 | frame[5])};
}

// The clock comes first: the port waits on it.
struct ModelClock {
    VirtualClock clock;
};

class ModelPort : private ModelClock, public ScriptedPort {
public:
    explicit ModelPort(const sim::SimOptions& options = {})
        : ScriptedPort(ModelClock::clock), model(options) {
        answer = [this](std::span<const uint8_t> request, uint32_t sentAt) {
            if (silent || (unanswered && unanswered(decodeRequest(request))))
                return std::vector<Arrival>{};
            return arriving(sentAt + 1, sim::replyTo(model, request, 0));
        };
    }

    VirtualClock& clock() { return ModelClock::clock; }
    bool lineGone(serial::Handle) override { return hungUp; }

    void setInput(uint16_t reg, uint16_t value) {
        model.registers().set(sim::RegisterKind::Input, reg, value);
    }
    void setHolding(uint16_t reg, uint16_t value) {
        model.registers().set(sim::RegisterKind::Holding, reg, value);
    }
    uint16_t holding(uint16_t reg) const {
        return model.registers().get(sim::RegisterKind::Holding, reg).value_or(0xFFFF);
    }

    // The requests sent so far, decoded; forget() starts a new record.
    std::vector<Request> sent() const {
        std::vector<Request> out;
        for (const auto& frame : requests) out.push_back(decodeRequest(frame));
        return out;
    }
    void forget() { requests.clear(); }
    // The values written to one register with function 6, in order.
    std::vector<uint16_t> writesTo(uint16_t reg) const {
        std::vector<uint16_t> out;
        for (const Request& r : sent())
            if (r.function == 6 && r.start == reg) out.push_back(r.countOrValue);
        return out;
    }

    sim::DriveModel model;
    bool silent = false;
    // Requests left without an answer while the others are answered.
    std::function<bool(const Request&)> unanswered;
};

}  // namespace selvane::testing
