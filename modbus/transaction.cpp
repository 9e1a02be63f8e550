#include "modbus/transaction.h"

#include "common/clock.h"
#include "modbus/crc16.h"

namespace selvane::modbus {

int32_t modbusTransaction(serial::SerialLink& link, uint8_t address, uint8_t function,
                          uint16_t startRegister, uint16_t count, const uint8_t* data, int port) {
    sleepMs(requestPauseMs);
    serial::PortRecord& r = link.record(port);
    r.rxBuffer.fill(0);
    r.txBuffer.fill(0);
    // A register the connected drive lacks is marked start 255, count 0.
    if (startRegister == 255 && count == 0) return REGISTER_NOT_AVAILABLE;

    int32_t result = link.purgePort(port);
    const RequestFrame frame =
        buildRequestFrame(address, function, startRegister, count, data, r.txBuffer);
    if (!frame.supported) return result + amount::unsupportedFunction;

    if (!link.driver().write(r.handle, r.txBuffer.data(), static_cast<uint32_t>(frame.length),
                             r.bytesWritten))
        result += amount::ioFailed;
    if (result != 0) {
        if (r.bytesWritten != static_cast<uint32_t>(frame.length)) result += amount::shortCount;
    } else {
        r.expectedLength = frame.expectedReplyLength;
        result += readReply(link, port, frame.expectedReplyLength);
    }
    if (result != 0) result += amount::failed;
    return result;
}

int32_t readReply(serial::SerialLink& link, int port, int32_t expectedLength) {
    serial::PortRecord& r = link.record(port);
    int32_t result = 0;
    int32_t stored = 0;
    bool readOk = true;
    uint32_t elapsed = 0;
    const uint32_t start = nowMs();
    // The window is tested before each read, so the last read may end later:
    // a silent drive costs one whole read time-out.
    while (stored < expectedLength && readOk && elapsed < replyWindowMs) {
        if (!link.driver().read(r.handle, &r.rxByte, 1, r.bytesRead)) readOk = false;
        elapsed = nowMs() - start;
        if (r.bytesRead == 1) {
            r.rxBuffer[static_cast<std::size_t>(stored)] = r.rxByte;
            ++stored;
        } else if (r.bytesRead == 0) {
            sleepMs(emptyReadSleepMs);
        } else {
            readOk = false;
        }
    }
    if (!readOk) result += amount::ioFailed;
    if (stored != expectedLength) result += amount::shortCount;
    if (result == 0) {
        if (r.rxBuffer[0] != r.txBuffer[0]) result += amount::wrongAddress;
        if (r.rxBuffer[1] != r.txBuffer[1]) result += amount::wrongFunction;
        const auto crcAt = static_cast<std::size_t>(expectedLength - 2);
        const uint16_t crc = crc16Modbus(r.rxBuffer.data(), expectedLength - 2);
        if (r.rxBuffer[crcAt] != (crc & 0xFF)) result += amount::badCrcByte;
        if (r.rxBuffer[crcAt + 1] != (crc >> 8)) result += amount::badCrcByte;
    }
    if (result != 0) result += amount::replyPhase;
    return result;
}

}  // namespace selvane::modbus
