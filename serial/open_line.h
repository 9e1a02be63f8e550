#pragma once
#include <cstdint>
#include <string>

#include "common/result.h"
#include "serial/serial_link.h"

namespace selvane::serial {

// Opens the active record on the named port and applies the framing in the
// order the drive's line needs it: baud rate, 8 data bits, one stop bit,
// parity. Returns the open's result; a failed open clears the name and leaves
// the reason in the record's openFailure. The setters' results do not change
// the outcome.
//
// A record already open on that port, on a line that is not gone, stays
// open: the line is set anew in place and the queues are emptied of what the
// last setting left there. A search through the baud rates and parities thus
// holds the port from its first attempt to its last, and no other program
// can open it in between. A record open on another port is closed first.
Result openWithLine(SerialLink& link, const std::string& name, uint32_t baudRate, Parity parity);

}  // namespace selvane::serial
