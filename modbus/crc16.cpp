#include "modbus/crc16.h"

namespace selvane::modbus {

uint16_t crc16Modbus(const uint8_t* buffer, int32_t length) {
    uint16_t crc = 0xFFFF;
    for (int32_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>(crc ^ buffer[i]);
        for (int bit = 0; bit < 8; ++bit) {
            const bool lsb = (crc & 1u) != 0;
            crc = static_cast<uint16_t>(crc >> 1);
            if (lsb) crc = static_cast<uint16_t>(crc ^ 0xA001u);
        }
    }
    return crc;
}

}  // namespace selvane::modbus
