#pragma once
// The boot-mode request: an ordinary Modbus write of the four code letters to
// holding registers 256 and 257, after which the drive restarts into its boot
// loader. A drive that restarts may not answer properly, so the page does not
// look at the result; the command-line tool reports it.
#include <cstdint>

#include "common/result.h"
#include "firmware/boot_code.h"
#include "modbus/frame.h"
#include "serial/serial_link.h"

namespace selvane::firmware {

// Function 16, start register 256, count 2, data the code's four bytes.
modbus::ModbusRequest bootModeRequest(const BootCode& code);

// Result when the link could not be taken (the window is closing, or this
// thread already holds it); nothing was sent.
constexpr int32_t linkNotTaken = code::linkUnavailable;

// Sends the request to the node under the link lock. -1 when the port is not
// open, linkNotTaken, or the transaction's result.
Result sendBootRequest(serial::SerialLink& link, uint8_t node, const BootCode& code,
                       int port = serial::SerialLink::activePort);

}  // namespace selvane::firmware
