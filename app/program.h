#pragma once
// The program around the window: the serial stack it talks through, the
// machine's port list, the optional simulated drive, the screenshot mode and
// the entry point used by main().
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "drive/drive_link.h"
#include "net/line_driver.h"
#include "serial/port_list.h"
#include "serial/serial_link.h"

class QString;

namespace selvane::sim {
class SimulatedDrive;
}

namespace selvane::app {

class TForm1;

// The port table over termios or a network gateway (chosen by the port
// name), and the drive link on top of it.
struct DriveConnection {
    // netAllowanceMs: what a reply through a gateway may take on top of the
    // drive's reply window (--net-timeout); serialMarginMs: the same on a
    // serial port (--reply-margin).
    explicit DriveConnection(uint32_t netAllowanceMs = net::defaultNetAllowanceMs,
                             uint32_t serialMarginMs = 0)
        : driver(netAllowanceMs) {
        driver.setSerialReplyMargin(serialMarginMs);
    }
    net::LineDriver driver;
    serial::SerialLink serial{driver};
    drive::DriveLink link{serial};
};

// The machine's serial ports ("ttyUSB0") with their adapters' descriptions and
// serial numbers, each USB adapter also under its stable /dev/serial/by-id
// name; the window logic sorts them.
std::vector<serial::PortInfo> systemSerialPorts();

// Processes the interface's events until done() holds or the time is up;
// returns done() at the end.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
// Processes the interface's events for the given time.
void settle(std::chrono::milliseconds time);

// Renders each of the eight pages to dir/page-N-NAME.png: the connection page
// as it starts, then connects (through the connect button's handler) and
// walks the other pages with the navigation handlers. With the simulated
// drive it talks to, two more: the details page with an alarm that rose and
// cleared and one that stands (alarm-history.png), and the schedule page
// during a two-step run (schedule-run.png). Returns 0 when every picture was
// taken and written, else 1 (and says why on stderr).
int renderPages(TForm1& window, const QString& dir, sim::SimulatedDrive* drive = nullptr);

// The program: parses the command line, starts the toolkit, the simulated
// drive when asked for, and the window, and runs until the window closes.
int runProgram(int argc, char** argv);

}  // namespace selvane::app
