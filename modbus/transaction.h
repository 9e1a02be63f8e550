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
// request unanswered cannot be told from an answer by the transaction alone;
// that case needs a drive that answers more than 290 ms late. Where a wrong
// answer would do harm beyond the one value (the identification, which picks
// the register layout every later request uses), the caller lets the line
// be quiet for as long as a late reply can still come (awaitLateReply) before
// it asks the next question, and reads what it decided on once more.
#include <cstdint>

#include "common/result.h"
#include "modbus/frame.h"
#include "modbus/traffic.h"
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
// the drive ready; not over Modbus TCP, whose gateway is the master of the
// line and keeps its quiet time itself), the window in which a reply may
// start arriving, and the rest between two empty reads.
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
constexpr uint32_t lineTimeMs(int32_t bytes, uint32_t baudRate) {
    const uint64_t rate = baudRate == 0 ? 9600 : baudRate;
    const uint64_t bits = static_cast<uint64_t>(bytes > 0 ? bytes : 0) * bitsPerCharacter;
    return static_cast<uint32_t>((bits * 1000 + rate - 1) / rate);
}
// The reply limit: the window for a short reply; for a longer one the window
// plus the reply's time on the line. A 60-register read (125 bytes) at 9600
// baud: 100 + 144 ms.
constexpr uint32_t replyLimitMs(int32_t expectedLength, uint32_t baudRate) {
    if (expectedLength <= shortReplyBytes) return replyWindowMs;
    return replyWindowMs + lineTimeMs(expectedLength, baudRate);
}

// How long after a request went out its reply can still come, as far as
// this master knows drives: the longest it ever waits for one. The drive's
// operations read at most 61 registers (a 127-byte reply), whose limit at
// 9600 baud is 100 + 146 ms; the limit is tested before each read, and a
// read that starts just before it may wait a whole read time-out more
// (251 ms). So the master itself takes a reply whose bytes come until
// 497 ms after the request; a drive that answers a request later than that
// answers later than this master ever listens, and is not waited for.
constexpr int32_t longestDriveRead = 61;
constexpr uint32_t lateReplyMs = 500;
static_assert(lateReplyMs >= replyLimitMs(5 + 2 * longestDriveRead, 9600) +
                                 serial::portTimeouts.readTotalTimeoutConstant +
                                 serial::portTimeouts.readTotalTimeoutMultiplier);

// Requires the caller to hold the link lock; the reply stays in the port's
// rxBuffer (byte k at position k). The function code, start register and
// count are passed on as 8, 16 and 16 bits. With an observer, the request
// and what came back are handed to it (and the bytes of a late reply thrown
// away after a failure, as one more record).
Result modbusTransaction(serial::SerialLink& link, uint8_t address, const ModbusRequest& request,
                         int port, TrafficObserver* observer = nullptr);

// The reply phase: collects the reply one byte at a time while its limit has
// not passed at the start of each read, then checks it against the request in
// txBuffer. Once the first three bytes show an exception reply or a read
// reply of another length, the frame's own length is collected instead of the
// expected one, so that a refusal is seen at once.
Result readReply(serial::SerialLink& link, int port, int32_t expectedLength);

// Lets the line be quiet until lateReplyMs plus the driver's reply allowance
// (a gateway's round trip, a slow link's margin) have passed since the last
// request went out (the record's requestSentMs), and a reply under way by
// then has ended (drainQuietMs without a byte): whatever arrives meanwhile is
// read and thrown away. On a line that never goes quiet it gives up once that
// time and drainLimitMs have passed since it was called, or when the port
// fails. Returns the number of bytes thrown away: a late reply, when it is
// not 0. Requires the link lock.
uint32_t awaitLateReply(serial::SerialLink& link, int port);

}  // namespace selvane::modbus
