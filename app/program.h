#pragma once
// The program around the window: the serial stack it talks through, the
// machine's port list, the optional simulated drive, the screenshot mode and
// the entry point used by main().
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "drive/drive_link.h"
#include "serial/port_list.h"
#include "serial/posix_port_driver.h"
#include "serial/serial_link.h"

class QString;

namespace selvane::app {

class TForm1;

// The serial port table over termios and the drive link on top of it.
struct DriveConnection {
    serial::PosixPortDriver driver;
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
// walks the other pages with the navigation handlers. Returns 0 when every
// page was shown and written, else 1 (and says why on stderr).
int renderPages(TForm1& window, const QString& dir);

// The program: parses the command line, starts the toolkit, the simulated
// drive when asked for, and the window, and runs until the window closes.
int runProgram(int argc, char** argv);

}  // namespace selvane::app
