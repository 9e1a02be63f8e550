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

// A serial port as the port choice offers it: the name the user picks (a
// device name such as "ttyUSB0", or a path), the device it opens, and what
// the adapter says about itself.
struct PortInfo {
    std::string name;
    std::string device;  // the device path the name opens ("/dev/ttyUSB0")
    std::string description;
    std::string serialNumber;

    bool operator==(const PortInfo&) const = default;
};

// The stable names the system gives USB serial adapters: the links in dir
// (normally /dev/serial/by-id), each with the device path it leads to. A link
// whose device is gone is left out; a missing directory gives none. Sorted
// by link.
struct DeviceLink {
    std::string link;    // "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ABC-if00-port0"
    std::string device;  // "/dev/ttyUSB0"
};
std::vector<DeviceLink> listDeviceLinks(const std::string& dir = "/dev/serial/by-id");

// The ports with, after each port that one of the links leads to, that link
// as a port of its own (same device, description and serial number).
std::vector<PortInfo> withStableNames(const std::vector<PortInfo>& ports,
                                      const std::vector<DeviceLink>& links);

}  // namespace selvane::serial
