#pragma once
// A window logic on an in-memory view, with a real serial link: tests give it
// the ports to list and, where they need a drive, a simulated one.
#include <memory>
#include <string>
#include <vector>

#include "drive/drive_link.h"
#include "form/main_form.h"
#include "pty_pair.h"
#include "serial/posix_port_driver.h"
#include "serial/serial_link.h"
#include "sim/simulated_drive.h"
#include "ui/memory_view.h"

namespace selvane::testing {

struct FormFixture {
    explicit FormFixture(std::vector<std::string> ports = {},
                         serial::PortDriver* customDriver = nullptr)
        : driver(customDriver != nullptr ? *customDriver : posix),
          link(driver),
          drive(link),
          form(view, drive, ui::FormSettings{}, [this] { return portNames; }),
          portNames(std::move(ports)) {}

    // Starts a simulated drive and lists its port.
    sim::SimulatedDrive& startDrive(sim::SimOptions options) {
        sim = std::make_unique<sim::SimulatedDrive>(std::move(options));
        std::string error;
        if (!sim->start(&error)) throw std::runtime_error("simulator: " + error);
        portNames.push_back(sim->portPath());
        return *sim;
    }

    serial::PosixPortDriver posix;
    serial::PortDriver& driver;
    serial::SerialLink link;
    drive::DriveLink drive;
    ui::MemoryView view;
    ui::MainForm form;
    std::vector<std::string> portNames;
    std::unique_ptr<sim::SimulatedDrive> sim;
};

}  // namespace selvane::testing
