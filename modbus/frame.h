#pragma once
// Modbus RTU request frames, built apart from any I/O.
#include <array>
#include <cstdint>

namespace selvane::modbus {

// The request block a caller fills before a transaction. For a write the
// register bytes go in data, each register high byte first, a 32-bit quantity
// as two registers high word first.
struct ModbusRequest {
    int32_t functionCode = 0;
    int32_t startRegister = 0;
    int32_t count = 0;
    std::array<uint8_t, 256> data{};
};

// The largest counts whose frames fit the 256-byte buffers: a read reply is
// 5 + 2·count bytes, a write-multiple request 9 + 2·count bytes.
constexpr uint16_t maxReadCount = 125;
constexpr uint16_t maxWriteCount = 123;

struct RequestFrame {
    bool supported = false;  // false: unknown function, or a count too large
    int32_t length = 0;      // bytes of the frame, CRC included
    int32_t expectedReplyLength = 0;
};

// Writes the request frame for the function into tx (positions 0 on) with its
// CRC, low byte first:
//   3, 4: address, function, start hi/lo, count hi/lo, CRC   → reply 5 + 2·count
//   6:    address, 6, register hi/lo, value hi/lo, CRC        → reply 8 (echo)
//   16:   address, 16, start hi/lo, count hi/lo, byte count, data, CRC → reply 8
RequestFrame buildRequestFrame(uint8_t address, uint8_t function, uint16_t start, uint16_t count,
                               const uint8_t* data, std::array<uint8_t, 256>& tx);

}  // namespace selvane::modbus
