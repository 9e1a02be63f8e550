#pragma once
// The upload's port over the serial port table.
//
// Two things are added to the plain write and handshake read:
//
// - The receive queue is emptied once, when the line is switched to the boot
//   loader's: what came before belongs to no record. From then on nothing is
//   thrown away: a byte waiting before a record goes out is a late or second
//   answer to the one before, and the upload's look at the quiet line
//   (lineQuiet) finds it there.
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
// again before the upload lets the interface process its events. A look at
// the quiet line takes it for its own time only.
//
// After the upload the drive is identified at the connection's line through
// a drive link of the port's own, so that the program's register map and
// identity stay as they are.
#include <cstdint>
#include <span>

#include "common/result.h"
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
    // node: the drive's Modbus address, for its identification afterwards.
    SerialUploadPort(serial::SerialLink& link, LineChoice connection, uint8_t node,
                     int port = serial::SerialLink::activePort)
        : link_(link), connection_(connection), node_(node), port_(port) {}

    void useBootLoaderLine() override;
    void restoreLine() override;
    // Fails (writeRaw's code, nothing sent) when the link is held elsewhere.
    Result writeRaw(std::span<const uint8_t> bytes) override;
    Result readHandshake() override;
    // Fails (100) when the link is held elsewhere.
    Result lineQuiet(uint32_t ms) override;
    DriveAnswer driveAnswers() override;

private:
    serial::SerialLink& link_;
    LineChoice connection_;
    uint8_t node_;
    int port_;
    serial::LinkGuard held_;
};

// Milliseconds the bytes take on the line: a start bit, the data bits, the
// parity bit when there is one, and the stop bits, for each byte; rounded up.
uint32_t lineTimeMs(std::size_t bytes, const serial::LineSettings& line);

}  // namespace selvane::firmware
