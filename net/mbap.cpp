/*
 * Converts whole frames between Modbus RTU and Modbus TCP and judges headers and reply lengths,
 * working only on the bytes it is given. Both directions keep the address and PDU unchanged; the
 * CRC is checked and dropped one way and computed afresh on the way back.
 */
#include "net/mbap.h"

#include "modbus/crc16.h"

namespace selvane::net {

// Reads seven bytes without a length check, so the caller makes sure they are there.
MbapHeader readMbapHeader(const uint8_t* b) {
    MbapHeader h;
    h.transactionId = static_cast<uint16_t>((b[0] << 8) | b[1]);
    h.protocolId = static_cast<uint16_t>((b[2] << 8) | b[3]);
    h.length = static_cast<uint16_t>((b[4] << 8) | b[5]);
    h.unitId = b[6];
    return h;
}

bool mbapHeaderSound(const MbapHeader& h) {
    return h.protocolId == 0 && h.length >= mbapMinLength && h.length <= mbapMaxLength;
}

std::vector<uint8_t> mbapFromRtu(const uint8_t* rtu, std::size_t length, uint16_t transactionId) {
    // An RTU frame of 8 bytes has a body of 6 and gives 12 bytes out; 256 bytes is the longest
    // accepted.
    if (length < 4 || length - 2 > mbapMaxLength) return {};
    const auto body = static_cast<int32_t>(length - 2);
    const uint16_t crc = modbus::crc16Modbus(rtu, body);
    if (rtu[length - 2] != (crc & 0xFF) || rtu[length - 1] != (crc >> 8)) return {};
    std::vector<uint8_t> out;
    out.reserve(length + 4);
    out.push_back(static_cast<uint8_t>(transactionId >> 8));
    out.push_back(static_cast<uint8_t>(transactionId & 0xFF));
    out.push_back(0);
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(body >> 8));
    out.push_back(static_cast<uint8_t>(body & 0xFF));
    out.insert(out.end(), rtu, rtu + body);  // unit id (the address) and PDU
    return out;
}

std::vector<uint8_t> rtuFromMbap(const uint8_t* mbap, std::size_t length) {
    if (length < mbapHeaderBytes) return {};
    // Starts at the unit id, byte 6: 11 bytes in give 5 plus the CRC, 7 out.
    std::vector<uint8_t> out(mbap + mbapHeaderBytes - 1, mbap + length);
    const uint16_t crc = modbus::crc16Modbus(out.data(), static_cast<int32_t>(out.size()));
    out.push_back(static_cast<uint8_t>(crc & 0xFF));
    out.push_back(static_cast<uint8_t>(crc >> 8));
    return out;
}

std::size_t rtuReplyLength(const uint8_t* b, std::size_t have) {
    if (have < 2) return 0;
    if ((b[1] & 0x80) != 0) return 5;
    // Two registers make a byte count of 4, so 9 bytes.
    if (b[1] == 3 || b[1] == 4) return have < 3 ? 0 : 5 + static_cast<std::size_t>(b[2]);
    if (b[1] == 6 || b[1] == 16) return 8;
    return 0;
}

}  // namespace selvane::net
