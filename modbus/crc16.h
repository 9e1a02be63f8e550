#pragma once
#include <cstdint>

namespace selvane::modbus {

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final
// XOR. The low byte of the result is the first CRC byte on the line.
uint16_t crc16Modbus(const uint8_t* buffer, int32_t length);

}  // namespace selvane::modbus
