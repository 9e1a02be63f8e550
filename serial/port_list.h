#pragma once
#include <string>
#include <vector>

namespace selvane::serial {

// The serial ports of this machine as device paths ("/dev/ttyUSB0"), sorted:
// every terminal in /sys/class/tty that sits on a device (USB adapters,
// on-board and PCI UARTs), leaving out the legacy ttyS ports the kernel
// reserves without a UART behind them. Used to say which ports exist when the
// chosen one does not.
std::vector<std::string> listSerialPorts();

}  // namespace selvane::serial
