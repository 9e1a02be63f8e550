#include "modbus/transaction.h"

#include <algorithm>

#include "modbus/crc16.h"

namespace selvane::modbus {
namespace {

constexpr uint8_t kExceptionBit = 0x80;

bool isRead(uint8_t function) { return function == 3 || function == 4; }

// The length of the frame that the first three reply bytes announce: five
// bytes for an exception reply, 5 + byte count for a read reply; otherwise
// (another address or function, a write's echo) the expected length.
int32_t announcedLength(const std::array<uint8_t, 256>& rx, const std::array<uint8_t, 256>& tx,
                        int32_t expectedLength) {
    if (rx[0] != tx[0]) return expectedLength;
    if (rx[1] == (tx[1] | kExceptionBit)) return 5;
    if (rx[1] == tx[1] && isRead(tx[1])) {
        const int32_t length = 5 + rx[2];
        return length <= static_cast<int32_t>(rx.size()) ? length : expectedLength;
    }
    return expectedLength;
}

// A whole, CRC-correct reply answers the request when a read's byte count is
// twice the register count asked for, and a write's echo repeats the
// register and value (function 6) or the start and count (function 16).
bool answersRequest(const std::array<uint8_t, 256>& rx, const std::array<uint8_t, 256>& tx,
                    int32_t length, int32_t expectedLength) {
    if (isRead(tx[1])) {
        const int count = (tx[4] << 8) | tx[5];
        return length == expectedLength && rx[2] == 2 * count;
    }
    return std::equal(rx.begin() + 2, rx.begin() + 6, tx.begin() + 2);
}

// Reads and discards what arrives until the line has been quiet for
// drainQuietMs, at most drainLimitMs in all, or the port fails.
void drainLine(serial::SerialLink& link, int port) {
    serial::PortRecord& r = link.record(port);
    serial::PortDriver& driver = link.driver();
    TickClock& clock = link.clock();
    const uint32_t start = clock.nowMs();
    uint8_t sink = 0;
    uint32_t got = 0;
    for (;;) {
        const uint32_t elapsed = clock.nowMs() - start;
        if (elapsed >= drainLimitMs) break;
        const uint32_t wait = std::min(drainQuietMs, drainLimitMs - elapsed);
        if (!driver.setTimeouts(r.handle, {0, 0, wait, 0, 0})) break;
        if (!driver.read(r.handle, &sink, 1, got) || got == 0) break;
    }
    driver.setTimeouts(r.handle, r.timeouts);
}

// True when, within followCheckMs, a byte arrives that starts a frame from the
// request's address.
bool anotherReplyFollows(serial::SerialLink& link, int port) {
    serial::PortRecord& r = link.record(port);
    serial::PortDriver& driver = link.driver();
    uint8_t first = 0;
    uint32_t got = 0;
    bool follows = false;
    if (driver.setTimeouts(r.handle, {0, 0, followCheckMs, 0, 0}))
        follows = driver.read(r.handle, &first, 1, got) && got == 1 && first == r.txBuffer[0];
    driver.setTimeouts(r.handle, r.timeouts);
    return follows;
}

}  // namespace

uint32_t lineTimeMs(int32_t bytes, uint32_t baudRate) {
    const uint64_t rate = baudRate == 0 ? 9600 : baudRate;
    const uint64_t bits = static_cast<uint64_t>(std::max(bytes, 0)) * bitsPerCharacter;
    return static_cast<uint32_t>((bits * 1000 + rate - 1) / rate);
}

uint32_t replyLimitMs(int32_t expectedLength, uint32_t baudRate) {
    if (expectedLength <= shortReplyBytes) return replyWindowMs;
    return replyWindowMs + lineTimeMs(expectedLength, baudRate);
}

int32_t modbusTransaction(serial::SerialLink& link, uint8_t address, const ModbusRequest& request,
                          int port) {
    link.clock().sleepMs(requestPauseMs);
    serial::PortRecord& r = link.record(port);
    r.rxBuffer.fill(0);
    r.txBuffer.fill(0);
    r.requestLength = 0;
    r.replyLength = 0;
    const auto function = static_cast<uint8_t>(request.functionCode);
    const auto start = static_cast<uint16_t>(request.startRegister);
    const auto count = static_cast<uint16_t>(request.count);
    // A register the connected drive lacks is marked start 255, count 0.
    if (start == 255 && count == 0) return REGISTER_NOT_AVAILABLE;

    int32_t result = link.purgePort(port);
    const RequestFrame frame =
        buildRequestFrame(address, function, start, count, request.data.data(), r.txBuffer);
    if (!frame.supported) return result + amount::unsupportedFunction;
    r.requestLength = frame.length;
    const bool afterFailure = r.replyOutstanding;

    const auto length = static_cast<uint32_t>(frame.length);
    if (!link.driver().write(r.handle, r.txBuffer.data(), length, r.bytesWritten))
        result += amount::ioFailed;
    if (result != 0) {
        if (r.bytesWritten != length) {
            result += amount::shortCount;
        } else {
            // The request went out whole (the purge failed): its reply may come.
            r.replyOutstanding = true;
            drainLine(link, port);
        }
    } else {
        r.expectedLength = frame.expectedReplyLength;
        int32_t reply = readReply(link, port, frame.expectedReplyLength);
        if (reply == 0 && afterFailure && anotherReplyFollows(link, port))
            reply = amount::secondReply + amount::replyPhase;
        r.replyOutstanding = reply != 0;
        if (reply != 0) drainLine(link, port);
        result += reply;
    }
    if (result != 0) result += amount::failed;
    return result;
}

int32_t readReply(serial::SerialLink& link, int port, int32_t expectedLength) {
    serial::PortRecord& r = link.record(port);
    TickClock& clock = link.clock();
    const uint32_t baud = r.lineSettings.baudRate;
    int32_t result = 0;
    int32_t target = expectedLength;
    uint32_t limit = replyLimitMs(expectedLength, baud);
    int32_t stored = 0;
    bool readOk = true;
    uint32_t elapsed = 0;
    const uint32_t start = clock.nowMs();
    // The limit is tested before each read, so the last read may end later:
    // a silent drive costs one whole read time-out.
    while (stored < target && readOk && elapsed < limit) {
        if (!link.driver().read(r.handle, &r.rxByte, 1, r.bytesRead)) readOk = false;
        elapsed = clock.nowMs() - start;
        if (r.bytesRead == 1) {
            r.rxBuffer[static_cast<std::size_t>(stored)] = r.rxByte;
            ++stored;
            if (stored == 3) {
                target = announcedLength(r.rxBuffer, r.txBuffer, expectedLength);
                limit = replyLimitMs(std::max(target, expectedLength), baud);
            }
        } else if (r.bytesRead == 0) {
            clock.sleepMs(emptyReadSleepMs);
        } else {
            readOk = false;
        }
    }
    r.replyLength = stored;
    if (!readOk) result += amount::ioFailed;
    if (stored != target) result += amount::shortCount;
    if (result == 0) {
        const bool refusal = target == 5 && r.rxBuffer[0] == r.txBuffer[0] &&
                             r.rxBuffer[1] == (r.txBuffer[1] | kExceptionBit);
        if (r.rxBuffer[0] != r.txBuffer[0]) result += amount::wrongAddress;
        if (!refusal && r.rxBuffer[1] != r.txBuffer[1]) result += amount::wrongFunction;
        const auto crcAt = static_cast<std::size_t>(target - 2);
        const uint16_t crc = crc16Modbus(r.rxBuffer.data(), target - 2);
        if (r.rxBuffer[crcAt] != (crc & 0xFF)) result += amount::badCrcByte;
        if (r.rxBuffer[crcAt + 1] != (crc >> 8)) result += amount::badCrcByte;
        if (refusal) {
            // An exception reply is shorter than every answer: the result is
            // that of a short reply; its code stays in byte 2.
            result += amount::shortCount;
        } else if (result == 0 && !answersRequest(r.rxBuffer, r.txBuffer, target, expectedLength)) {
            result += amount::replyMismatch;
        }
    }
    if (result != 0) result += amount::replyPhase;
    return result;
}

}  // namespace selvane::modbus
