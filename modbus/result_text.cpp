#include "modbus/result_text.h"

#include "modbus/crc16.h"
#include "modbus/transaction.h"

namespace selvane::modbus {

ResultDetail resultDetail(const serial::PortRecord& r) {
    ResultDetail d;
    d.requestLength = r.requestLength;
    d.bytesWritten = r.bytesWritten;
    const auto& rx = r.rxBuffer;
    if (r.replyLength == 5 && r.requestLength > 0 && rx[0] == r.txBuffer[0] &&
        rx[1] == (r.txBuffer[1] | 0x80)) {
        const uint16_t crc = crc16Modbus(rx.data(), 3);
        if (rx[3] == (crc & 0xFF) && rx[4] == (crc >> 8)) d.exceptionCode = rx[2];
    }
    return d;
}

std::string exceptionName(uint8_t code) {
    switch (code) {
        case 1: return "illegal function: the drive does not know this request";
        case 2: return "illegal data address: the drive has no such register";
        case 3: return "illegal data value: the drive does not accept this count or value";
        case 4: return "server device failure: the drive could not carry out the request";
        case 5: return "acknowledge: the drive is still working on it";
        case 6: return "server device busy";
        case 8: return "memory parity error";
        case 10: return "gateway path unavailable";
        case 11: return "gateway target device failed to respond";
        default: return "not a standard exception code";
    }
}

std::string describeResult(int32_t result, const ResultDetail& detail) {
    if (result == 0) return "ok";
    if (result == -1) return "the port is not open; nothing sent";
    if (result == REGISTER_NOT_AVAILABLE)
        return "register not available on this drive; nothing sent";
    if (result < 0) return "not a transaction result (" + std::to_string(result) + ")";
    // 0x1000000 and 0x2000000 mean different things before and after sending;
    // the reply-phase bit (0x4000) tells which.
    const bool replyPhase = (result & amount::replyPhase) != 0;
    std::string notWhole = "the request was not written whole";
    if (detail.requestLength > 0 &&
        detail.bytesWritten < static_cast<uint32_t>(detail.requestLength))
        notWhole +=
            " (" +
            std::to_string(static_cast<uint32_t>(detail.requestLength) - detail.bytesWritten) +
            " of " + std::to_string(detail.requestLength) + " bytes left unsent)";
    std::string shortReply = "no reply or a short reply (fewer bytes than expected)";
    if (replyPhase && detail.exceptionCode)
        shortReply = "the drive refused the request: exception " +
                     std::to_string(*detail.exceptionCode) + " (" +
                     exceptionName(*detail.exceptionCode) + ")";
    struct Part {
        int32_t bit;
        std::string words;
    };
    const Part parts[] = {
        {amount::unsupportedFunction,
         "function code or register count not supported; nothing sent"},
        {amount::purgeFailed, "purging the port failed"},
        {amount::ioFailed, replyPhase ? "reading the reply failed (the line hung up or the port "
                                        "failed)"
                                      : "writing the request failed"},
        {amount::shortCount, replyPhase ? shortReply : notWhole},
        {amount::wrongAddress, "the reply came from another address"},
        {amount::wrongFunction, "the reply carries another function code"},
        {amount::badCrcByte, "the reply's CRC is wrong (one byte)"},
        {2 * amount::badCrcByte, "the reply's CRC is wrong (both bytes)"},
        {amount::replyMismatch,
         "the reply does not answer the request (its byte count or echo differs)"},
        {amount::secondReply,
         "another reply followed the one received, which may have been a late answer to an "
         "earlier request"},
    };
    std::string text;
    for (const Part& p : parts) {
        if ((result & p.bit) == 0) continue;
        if (!text.empty()) text += "; ";
        text += p.words;
    }
    return text.empty() ? "failed" : text;
}

}  // namespace selvane::modbus
