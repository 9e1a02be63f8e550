#include "modbus/register_value.h"

namespace selvane::modbus {

uint16_t decodeU16(std::span<const uint8_t, 2> b) {
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

int32_t decodeS32(std::span<const uint8_t, 4> b) {
    const uint32_t bits = (static_cast<uint32_t>(b[0]) << 24) |
                          (static_cast<uint32_t>(b[1]) << 16) | (static_cast<uint32_t>(b[2]) << 8) |
                          b[3];
    return static_cast<int32_t>(bits);
}

void encodeU16(uint16_t value, std::span<uint8_t, 2> out) {
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value & 0xFF);
}

void encodeS32(int32_t value, std::span<uint8_t, 4> out) {
    const auto bits = static_cast<uint32_t>(value);
    out[0] = static_cast<uint8_t>(bits >> 24);
    out[1] = static_cast<uint8_t>(bits >> 16);
    out[2] = static_cast<uint8_t>(bits >> 8);
    out[3] = static_cast<uint8_t>(bits);
}

uint16_t replyRegister(std::span<const uint8_t> reply, std::size_t i) {
    return decodeU16(reply.subspan(3 + 2 * i).first<2>());
}

}  // namespace selvane::modbus
