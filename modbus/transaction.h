#pragma once
// One Modbus RTU request/reply on an open port. The result is 0 for a
// complete, matching, CRC-correct reply, REGISTER_NOT_AVAILABLE for a register
// the connected drive lacks (nothing sent), and otherwise a sum of the fixed
// amounts below, so that one number tells every phase that went wrong.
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
}  // namespace amount

// Timing of the master: a pause before every request (the line is quiet and
// the drive ready), the window in which a reply may start arriving, and the
// rest between two empty reads.
constexpr uint32_t requestPauseMs = 10;
constexpr uint32_t replyWindowMs = 100;
constexpr uint32_t emptyReadSleepMs = 2;

// Requires the caller to hold the link lock; the reply stays in the port's
// rxBuffer (byte k at position k).
int32_t modbusTransaction(serial::SerialLink& link, uint8_t address, uint8_t function,
                          uint16_t startRegister, uint16_t count, const uint8_t* data, int port);

// The reply phase: collects expectedLength bytes one at a time while the reply
// window has not passed at the start of each read, then checks them.
int32_t readReply(serial::SerialLink& link, int port, int32_t expectedLength);

}  // namespace selvane::modbus
