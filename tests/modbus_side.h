#pragma once
// The drive behind a scripted boot loader: the Modbus frames written to a
// scripted port (no frame of node 1 starts with 'S', as every boot-loader
// record does) answered as the simulated drive answers them, so that an
// upload can find the drive again afterwards.
#include <span>
#include <vector>

#include "sim/drive_model.h"
#include "sim/options.h"
#include "sim/rtu_slave.h"

namespace selvane::testing {

class ModbusSide {
public:
    explicit ModbusSide(sim::SimOptions options = {}) : options_(options), model_(options_) {}

    static bool isRecord(std::span<const uint8_t> bytes) {
        return !bytes.empty() && bytes[0] == 'S';
    }

    // False while the drive does not answer (it is still in its boot loader,
    // or its new firmware did not start).
    bool answering = true;

    std::vector<uint8_t> answer(std::span<const uint8_t> frame) {
        if (!answering || frame.size() < 4 || frame[0] != options_.node || !sim::crcMatches(frame))
            return {};
        return sim::replyTo(model_, frame, 0);
    }

private:
    sim::SimOptions options_;
    sim::DriveModel model_;
};

}  // namespace selvane::testing
