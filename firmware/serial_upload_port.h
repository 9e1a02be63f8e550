#pragma once
// The upload's port over the serial port table.
//
// Two things are added to the plain write and handshake read:
//
// - Before each record the receive queue is emptied: a byte that is already
//   waiting cannot be the answer to a record not yet sent (a late answer to
//   the previous one, line noise), and taking it as one would put every later
//   handshake one record out of step.
//
// - The handshake's read time-out counts from the moment the record has left
//   the port. The port's write is synchronous, but an adapter or a
//   pseudo-terminal may report its queue empty while the bytes are still on
//   their way, and a 256-byte record takes about 293 ms at 9600 baud with
//   parity (11 bits a byte), longer than the 251 ms read time-out. So a write
//   returns no earlier than the record's time on the line, counted from the
//   start of the write. On a real port that has already passed when the
//   write returns.
//
// A record's write and its handshake hold the link lock together; it is free
// again before the upload lets the interface process its events.
#include <cstdint>
#include <span>

#include "firmware/upload.h"
#include "serial/serial_link.h"

namespace selvane::firmware {

// The connection's line, to which the upload returns.
struct LineChoice {
    uint32_t baudRate = 9600;
    serial::Parity parity = serial::Parity::None;
};

class SerialUploadPort final : public UploadPort {
public:
    SerialUploadPort(serial::SerialLink& link, LineChoice connection,
                     int port = serial::SerialLink::activePort)
        : link_(link), connection_(connection), port_(port) {}

    void useBootLoaderLine() override;
    void restoreLine() override;
    // Fails (writeRaw's code, nothing sent) when the link is held elsewhere.
    int32_t writeRaw(std::span<const uint8_t> bytes) override;
    int32_t readHandshake() override;

private:
    serial::SerialLink& link_;
    LineChoice connection_;
    int port_;
    serial::LinkGuard held_;
};

// Milliseconds the bytes take on the line: a start bit, the data bits, the
// parity bit when there is one, and the stop bits, for each byte; rounded up.
uint32_t lineTimeMs(std::size_t bytes, const serial::LineSettings& line);

}  // namespace selvane::firmware
