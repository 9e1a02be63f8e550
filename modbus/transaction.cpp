#include "modbus/transaction.h"

#include <algorithm>
#include <chrono>
#include <vector>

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
// drainQuietMs, at most drainLimitMs in all, or the port fails. The bytes
// thrown away go to the traffic observer, when there is one.
void drainLine(serial::SerialLink& link, int port, TrafficObserver* observer) {
    serial::PortRecord& r = link.record(port);
    serial::PortDriver& driver = link.driver();
    TickClock& clock = link.clock();
    const uint32_t start = clock.nowMs();
    const auto began = std::chrono::steady_clock::now();
    uint8_t sink = 0;
    uint32_t got = 0;
    std::vector<uint8_t> discarded;
    for (;;) {
        const uint32_t elapsed = clock.nowMs() - start;
        if (elapsed >= drainLimitMs) break;
        const uint32_t wait = std::min(drainQuietMs, drainLimitMs - elapsed);
        if (!driver.setTimeouts(r.handle, {0, 0, wait, 0, 0})) break;
        if (!driver.read(r.handle, &sink, 1, got) || got == 0) break;
        if (observer != nullptr) discarded.push_back(sink);
    }
    (void)driver.setTimeouts(r.handle, r.timeouts);  // the next transaction sets them again
    if (observer != nullptr && !discarded.empty()) {
        TransactionTrace t;
        t.at = std::chrono::system_clock::now();
        t.reply = std::move(discarded);
        t.verdict = Verdict::LateDiscarded;
        t.took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - began);
        observer->transaction(t);
    }
}

// Hands one transaction to the observer: the request frame in txBuffer, the
// reply bytes stored in rxBuffer.
void report(TrafficObserver* observer, const serial::PortRecord& r, int32_t result,
            std::chrono::system_clock::time_point at, std::chrono::steady_clock::time_point sent) {
    TransactionTrace t;
    t.at = at;
    t.request.assign(r.txBuffer.begin(), r.txBuffer.begin() + std::max(r.requestLength, 0));
    t.reply.assign(r.rxBuffer.begin(), r.rxBuffer.begin() + std::max(r.replyLength, 0));
    t.result = result;
    t.verdict = verdictOf(result, t.request, t.reply);
    t.took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - sent);
    if (t.verdict == Verdict::BadCrc && t.reply.size() >= 2)
        t.expectedCrc = crc16Modbus(t.reply.data(), static_cast<int32_t>(t.reply.size() - 2));
    observer->transaction(t);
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

Result modbusTransaction(serial::SerialLink& link, uint8_t address, const ModbusRequest& request,
                         int port, TrafficObserver* observer) {
    serial::PortRecord& r = link.record(port);
    // The line is let quiet and the drive ready before the request. A
    // Modbus TCP gateway is the master of the drive's line and does that
    // itself before it puts the request on the line; a pause here would only
    // delay the request on its way to the gateway.
    if (!link.driver().framesItsOwnLine(r.handle)) link.clock().sleepMs(requestPauseMs);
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
    const auto at = std::chrono::system_clock::now();
    const auto sent = std::chrono::steady_clock::now();
    bool drain = false;  // a reply to this request may still come
    if (!link.driver().write(r.handle, r.txBuffer.data(), length, r.bytesWritten))
        result += amount::ioFailed;
    if (r.bytesWritten == length) r.requestSentMs = link.clock().nowMs();
    if (result != 0) {
        if (r.bytesWritten != length) {
            result += amount::shortCount;
        } else {
            // The request went out whole (the purge failed): its reply may come.
            r.replyOutstanding = true;
            drain = true;
        }
    } else {
        r.expectedLength = frame.expectedReplyLength;
        int32_t reply = readReply(link, port, frame.expectedReplyLength);
        if (reply == 0 && afterFailure && anotherReplyFollows(link, port))
            reply = amount::secondReply + amount::replyPhase;
        r.replyOutstanding = reply != 0;
        drain = reply != 0;
        result += reply;
    }
    if (result != 0) result += amount::failed;
    if (observer != nullptr) report(observer, r, result, at, sent);
    // The bytes of a reply that may still come are thrown away after the
    // transaction is reported, so that the log shows them in their order.
    if (drain) drainLine(link, port, observer);
    return result;
}

Result readReply(serial::SerialLink& link, int port, int32_t expectedLength) {
    serial::PortRecord& r = link.record(port);
    TickClock& clock = link.clock();
    const uint32_t baud = r.lineSettings.baudRate;
    int32_t result = 0;
    int32_t target = expectedLength;
    // Through a network gateway the reply also makes the round trip.
    const uint32_t allowance = link.driver().replyAllowanceMs(r.handle);
    uint32_t limit = replyLimitMs(expectedLength, baud) + allowance;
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
                limit = replyLimitMs(std::max(target, expectedLength), baud) + allowance;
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

uint32_t awaitLateReply(serial::SerialLink& link, int port) {
    serial::PortRecord& r = link.record(port);
    serial::PortDriver& driver = link.driver();
    TickClock& clock = link.clock();
    const uint32_t start = clock.nowMs();
    // A gateway's round trip or a slow link's margin lengthens the wait as
    // it lengthens the reply window.
    const uint32_t lateMs = lateReplyMs + driver.replyAllowanceMs(r.handle);
    // Counted from the request: the part of the wait its own transaction
    // already spent is not waited again.
    const uint32_t sinceRequest = start - r.requestSentMs;
    uint32_t quietFrom = sinceRequest < lateMs ? lateMs - sinceRequest : 0;
    uint32_t discarded = 0;
    uint8_t sink = 0;
    uint32_t got = 0;
    for (;;) {
        const uint32_t elapsed = clock.nowMs() - start;
        if (elapsed >= quietFrom || elapsed >= lateMs + drainLimitMs) break;
        const uint32_t wait = quietFrom - elapsed;
        if (!driver.setTimeouts(r.handle, {0, 0, wait, 0, 0})) break;
        if (!driver.read(r.handle, &sink, 1, got)) break;
        if (got == 0) continue;
        ++discarded;
        // A reply under way is let end before the line counts as quiet.
        quietFrom = std::max(quietFrom, clock.nowMs() - start + drainQuietMs);
    }
    driver.setTimeouts(r.handle, r.timeouts);
    return discarded;
}

}  // namespace selvane::modbus
