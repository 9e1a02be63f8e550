#pragma once
// One Modbus RTU request/reply on an open port. The result is 0 for a
// complete, matching, CRC-correct reply that answers the request, REGISTER_NOT_AVAILABLE
// for a register the connected drive lacks (nothing sent), and otherwise a
// sum of the fixed amounts below, so that one number tells every phase that
// went wrong.
//
// Late replies. Modbus RTU frames carry no transaction number: a reply that
// arrives after the master gave up on its request looks exactly like the
// answer to the next request of the same shape. Two rules keep it from being
// taken for one:
//  1. After a request went out whole but no good reply was taken for it, the
//     master reads and discards what arrives until the line has been quiet
//     for drainQuietMs, and stops after drainLimitMs in all. A silent drive
//     then costs 10 + 251 + 2 + 40 ms instead of 263 ms.
//  2. The next reply the master does take is followed for followCheckMs: if
//     a byte with the drive's address comes in that time, the reply taken
//     may have been the late one with the true answer behind it, and the
//     transaction fails with secondReply. A good transaction after a good one
//     pays nothing for this.
// A reply later than the quiet period whose drive then leaves the next
// request unanswered cannot be told from an answer by any master; that case
// remains, and needs a drive that answers more than 290 ms late.
#include <cstdint>

#include "modbus/frame.h"
#include "serial/serial_link.h"

namespace selvane::modbus {

constexpr int32_t REGISTER_NOT_AVAILABLE = 1234;

namespace amount {
constexpr int32_t purgeFailed = 0x40000;
constexpr int32_t unsupportedFunction = 0x40000000;
constexpr int32_t ioFailed = 0x1000000;    // write failed; or a read failed
constexpr int32_t shortCount = 0x2000000;  // short write; or fewer reply bytes
constexpr int32_t wrongAddress = 0x4000000;
constexpr int32_t wrongFunction = 0x8000000;
constexpr int32_t badCrcByte = 0x10000000;  // once per wrong CRC byte
constexpr int32_t replyPhase = 0x4000;
constexpr int32_t failed = 0x8000;
// A whole reply with the right address, function and CRC that does not answer
// the request: a read's byte count is not twice the count asked for, or a
// write's echo names another register, value, start or count.
constexpr int32_t replyMismatch = 0x800000;
// The reply was followed at once by the start of another from the same drive
// (after an earlier failure): the one taken may have been a late answer.
constexpr int32_t secondReply = 0x400000;
}  // namespace amount

// Timing of the master: a pause before every request (the line is quiet and
// the drive ready), the window in which a reply may start arriving, and the
// rest between two empty reads.
constexpr uint32_t requestPauseMs = 10;
constexpr uint32_t replyWindowMs = 100;
constexpr uint32_t emptyReadSleepMs = 2;
// Replies up to this length (a read of one or two registers, a write's echo)
// are given the window alone; longer ones get their time on the line on top.
constexpr int32_t shortReplyBytes = 9;
// A character on the line: start bit, 8 data bits, parity or a second stop
// bit, stop bit.
constexpr uint32_t bitsPerCharacter = 11;
// After a failed transaction (see above).
constexpr uint32_t drainQuietMs = 40;
constexpr uint32_t drainLimitMs = 50;
constexpr uint32_t followCheckMs = 10;

// Milliseconds that bytes take on the line at the baud rate, rounded up (a
// rate of 0, a speed without a name, counts as 9600).
uint32_t lineTimeMs(int32_t bytes, uint32_t baudRate);
// The reply limit: the window for a short reply; for a longer one the window
// plus the reply's time on the line. A 60-register read (125 bytes) at 9600
// baud: 100 + 144 ms.
uint32_t replyLimitMs(int32_t expectedLength, uint32_t baudRate);

// Requires the caller to hold the link lock; the reply stays in the port's
// rxBuffer (byte k at position k). The function code, start register and
// count are passed on as 8, 16 and 16 bits.
int32_t modbusTransaction(serial::SerialLink& link, uint8_t address, const ModbusRequest& request,
                          int port);

// The reply phase: collects the reply one byte at a time while its limit has
// not passed at the start of each read, then checks it against the request in
// txBuffer. Once the first three bytes show an exception reply or a read
// reply of another length, the frame's own length is collected instead of the
// expected one, so that a refusal is seen at once.
int32_t readReply(serial::SerialLink& link, int port, int32_t expectedLength);

}  // namespace selvane::modbus
