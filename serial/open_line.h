#pragma once
#include <cstdint>
#include <string>

#include "serial/serial_link.h"

namespace selvane::serial {

// Opens the active record on the named port and applies the framing in the
// order the drive's line needs it: baud rate, 8 data bits, one stop bit,
// parity. Returns the open's result; a failed open clears the name and leaves
// the reason in the record's openFailure. The setters' results do not change
// the outcome.
int32_t openWithLine(SerialLink& link, const std::string& name, uint32_t baudRate, Parity parity);

}  // namespace selvane::serial
