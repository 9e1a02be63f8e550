#include "app/simulated_line.h"

namespace selvane::app {

bool SimulatedLine::start(const sim::SimOptions& options, std::string* error) {
    auto drive = std::make_unique<sim::SimulatedDrive>(options);
    std::string why;
    if (!drive->start(&why)) {
        if (error) *error = "simulated drive: " + why;
        return false;
    }
    if (options.tcpPort) {
        sim::SimulatedDrive& d = *drive;
        gateway_.emplace([&d] { return d.portPath(); }, options.baud, options.parity,
                         options.framing);
        if (!gateway_->start(static_cast<uint16_t>(*options.tcpPort), &why)) {
            gateway_.reset();
            if (error) *error = "simulated gateway: " + why;
            return false;
        }
    }
    drive_ = std::move(drive);
    return true;
}

std::string SimulatedLine::portName() const {
    if (gateway_) return gateway_->address();
    return drive_ ? drive_->portPath() : std::string();
}

}  // namespace selvane::app
