#include "modbus/frame.h"

#include "modbus/crc16.h"

namespace selvane::modbus {

RequestFrame buildRequestFrame(uint8_t address, uint8_t function, uint16_t start, uint16_t count,
                               const uint8_t* data, std::array<uint8_t, 256>& tx) {
    RequestFrame f;
    tx[0] = address;
    tx[1] = function;
    tx[2] = static_cast<uint8_t>(start >> 8);
    tx[3] = static_cast<uint8_t>(start & 0xFF);
    tx[4] = static_cast<uint8_t>(count >> 8);
    tx[5] = static_cast<uint8_t>(count & 0xFF);
    switch (function) {
        case 3:
        case 4:
            if (count > maxReadCount) return f;
            f.length = 8;
            f.expectedReplyLength = 5 + 2 * count;
            break;
        case 6:
            // The value's two bytes take the place of the count.
            tx[4] = data[0];
            tx[5] = data[1];
            f.length = 8;
            f.expectedReplyLength = 8;
            break;
        case 16:
            if (count > maxWriteCount) return f;
            tx[6] = static_cast<uint8_t>((2 * count) & 0xFF);
            for (int i = 0; i < 2 * count; ++i) tx[static_cast<std::size_t>(7 + i)] = data[i];
            f.length = 9 + 2 * count;
            f.expectedReplyLength = 8;
            break;
        default: return f;
    }
    const uint16_t crc = crc16Modbus(tx.data(), f.length - 2);
    tx[static_cast<std::size_t>(f.length - 2)] = static_cast<uint8_t>(crc & 0xFF);
    tx[static_cast<std::size_t>(f.length - 1)] = static_cast<uint8_t>(crc >> 8);
    f.supported = true;
    return f;
}

}  // namespace selvane::modbus
