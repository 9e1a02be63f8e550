#pragma once
// Register values as they travel: a 16-bit register high byte first, a 32-bit
// value as two registers, high word first (bits 31..24, 23..16, 15..8, 7..0).
// The one place where values are taken apart and put together, for requests,
// replies and the tools that print them.
#include <cstdint>
#include <span>

namespace selvane::modbus {

// The register at the start of the bytes (two bytes).
uint16_t decodeU16(std::span<const uint8_t, 2> bytes);
// The signed 32-bit value of two registers at the start of the bytes (four bytes).
int32_t decodeS32(std::span<const uint8_t, 4> bytes);

void encodeU16(uint16_t value, std::span<uint8_t, 2> out);
void encodeS32(int32_t value, std::span<uint8_t, 4> out);

// The value of register i (0 on) of a read reply: byte 3 + 2i on.
uint16_t replyRegister(std::span<const uint8_t> reply, std::size_t i);

}  // namespace selvane::modbus
