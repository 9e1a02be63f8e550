#pragma once
// A window logic on an in-memory view, with a real serial link: tests give it
// the ports to list and, where they need a drive, a simulated one. Asking to
// process events while this thread holds the link is a test failure.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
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

// An in-memory view that counts every change the logic makes to it and every
// time it lets the interface process events.
class CountingView : public ui::MemoryView {
public:
    void setText(ui::Control c, const std::string& t) override {
        touch(), MemoryView::setText(c, t);
        if (onText) onText(c, t);
    }
    void setVisible(ui::Control c, bool on) override { touch(), MemoryView::setVisible(c, on); }
    void setEnabled(ui::Control c, bool on) override { touch(), MemoryView::setEnabled(c, on); }
    void setItemIndex(ui::Control c, int i) override { touch(), MemoryView::setItemIndex(c, i); }
    void setItems(ui::Control c, const std::vector<std::string>& items) override {
        touch(), MemoryView::setItems(c, items);
    }
    void setGeometry(ui::Control c, const ui::Rect& r) override {
        touch(), MemoryView::setGeometry(c, r);
    }
    void setTimerEnabled(ui::TimerId t, bool on) override {
        touch(), MemoryView::setTimerEnabled(t, on);
    }
    void setTimerInterval(ui::TimerId t, int ms) override {
        touch(), MemoryView::setTimerInterval(t, ms);
    }
    void processEvents() override { touch(), MemoryView::processEvents(); }
    void setFill(ui::Control c, uint32_t argb) override {
        touch(), MemoryView::setFill(c, argb);
        if (onFill) onFill(c, argb);
    }
    // A real switch may report a change the program makes as its event:
    // onChecked lets a test play that.
    void setChecked(ui::Control c, bool on) override {
        touch(), MemoryView::setChecked(c, on);
        if (onChecked) onChecked(c, on);
    }
    int touches = 0;
    std::function<void(ui::Control, uint32_t)> onFill;
    std::function<void(ui::Control, bool)> onChecked;
    std::function<void(ui::Control, const std::string&)> onText;

private:
    void touch() { ++touches; }
};

struct FormFixture {
    // The simulated drives come first, so that they end after the link: a
    // drive keeps the number of its pseudo-terminal taken while it exists,
    // and the link's claim on that name must be gone before another test's
    // terminal can be given the number. A drive replaced by startDrive is
    // stopped and kept for the same reason.
    std::vector<std::unique_ptr<sim::SimulatedDrive>> replacedDrives;
    std::unique_ptr<sim::SimulatedDrive> sim;

    // A custom driver may bring the clock that times the Modbus master.
    explicit FormFixture(std::vector<std::string> ports = {},
                         serial::PortDriver* customDriver = nullptr,
                         form::FormSettings settings = {}, TickClock* clock = nullptr)
        : driver(customDriver != nullptr ? *customDriver : posix),
          link(driver, clock != nullptr ? *clock : systemTickClock()),
          drive(link),
          form(view, drive, std::move(settings),
               [this] {
                   ++listings;
                   return portNames;
               }),
          portNames(std::move(ports)) {
        form.onEventsRefused(
            [] { ADD_FAILURE() << "events processed while this thread held the link"; });
    }

    // Starts a simulated drive and lists its port.
    sim::SimulatedDrive& startDrive(sim::SimOptions options) {
        if (sim) {
            sim->stop();
            replacedDrives.push_back(std::move(sim));
        }
        sim = std::make_unique<sim::SimulatedDrive>(std::move(options));
        std::string error;
        if (!sim->start(&error)) throw std::runtime_error("simulator: " + error);
        portNames.push_back(sim->portPath());
        return *sim;
    }

    // Opens the listed port (the simulator's, when one runs) and sets the
    // node id, as the connect step does, without identifying.
    bool connectOnly() {
        return form.connection().connect() == form::ConnectResult::opened &&
               form.connection().validateNodeId() == form::NodeIdResult::valid;
    }

    serial::PosixPortDriver posix;
    serial::PortDriver& driver;
    serial::SerialLink link;
    drive::DriveLink drive;
    CountingView view;
    form::MainForm form;
    std::vector<std::string> portNames;
    int listings = 0;  // the times the logic asked for the ports
};

}  // namespace selvane::testing
