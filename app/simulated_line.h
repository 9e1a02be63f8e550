#pragma once
// The drive the window talks to when started with --simulate: a simulated
// drive on a pseudo-terminal of its own and, with --tcp, a gateway in front of
// it on the loopback (as selvane-sim --tcp puts it). The window is offered
// the gateway's address then, else the drive's port.
#include <memory>
#include <optional>
#include <string>

#include "sim/options.h"
#include "sim/simulated_drive.h"
#include "sim/tcp_bridge.h"

namespace selvane::app {

class SimulatedLine {
public:
    // Starts the drive, and the gateway when the options ask for one; false
    // with the reason in *error (then nothing runs).
    bool start(const sim::SimOptions& options, std::string* error);
    // The name the window opens: the gateway's address, or the drive's port.
    std::string portName() const;
    sim::SimulatedDrive* drive() const { return drive_.get(); }

private:
    std::unique_ptr<sim::SimulatedDrive> drive_;
    std::optional<sim::TcpBridge> gateway_;  // ends before the drive
};

}  // namespace selvane::app
