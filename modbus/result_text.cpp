#include "modbus/result_text.h"

#include "common/result.h"
#include "modbus/crc16.h"
#include "modbus/transaction.h"
#include "serial/serial_link.h"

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

namespace {

// The result of a port operation of its own (opening, configuring, a raw
// write, the boot loader's handshake): error bits, never the transaction's
// end amount.
bool portOperationResult(int32_t result) {
    return result > 0 && result != REGISTER_NOT_AVAILABLE && (result & amount::failed) == 0 &&
           (result & amount::unsupportedFunction) == 0;
}

std::string describePortOperation(int32_t result) {
    // The handshake read's results are values, not bits.
    if (result == serial::err::handshakeReadFailed)
        return "reading the boot loader's answer failed (the line hung up or the port failed)";
    if (result == serial::err::handshakeTimeout) return "the boot loader did not answer in time";
    if (result == serial::err::handshakeWrongByte)
        return "the boot loader answered with another character than the acknowledgement";
    // A raw write that failed adds 1 when it cleared the receive queue after.
    if ((result & serial::err::writeRaw) != 0)
        return "writing to the port failed (not every byte left the port)";
    struct Part {
        int32_t bit;
        const char* words;
    };
    constexpr Part parts[] = {
        {serial::err::alreadyOpen, "the port is already open"},
        {serial::err::openFailed, "the port could not be opened"},
        {serial::err::closeFailed, "closing the port failed"},
        {serial::err::configureLine, "setting up the port's queues failed"},
        {serial::err::configureTimeouts, "setting the port's time-outs failed"},
        {serial::err::getLineState, "reading the port's line settings failed"},
        {serial::err::setLineState, "setting the port's line settings failed"},
        {serial::err::setBaudRate, "setting the baud rate failed"},
        {serial::err::setByteSize, "setting the byte size failed"},
        {serial::err::setParity, "setting the parity failed"},
        {serial::err::setStopBits, "setting the stop bits failed"},
        {serial::err::purge, "purging the port failed"},
    };
    std::string text;
    for (const Part& p : parts) {
        if ((result & p.bit) == 0) continue;
        if (!text.empty()) text += "; ";
        text += p.words;
    }
    return text.empty() ? "failed (result " + hexCode(result) + ")" : text;
}

}  // namespace

std::string describeResult(int32_t result, const ResultDetail& detail) {
    if (result == 0) return "ok";
    if (result == code::portNotOpen) return "the port is not open; nothing sent";
    if (result == code::linkUnavailable)
        return "the link is taken by an operation of this program or the program is closing; "
               "nothing sent";
    if (result == code::gearRatioUnknown) return "the drive's gear ratio is not one its model has";
    if (result == code::identityUnconfirmed)
        return "the drive's identification word did not read the same twice (an answer may have "
               "been a late reply to an earlier request)";
    if (result == REGISTER_NOT_AVAILABLE)
        return "register not available on this drive; nothing sent";
    if (result < 0) return "not a known result (" + hexCode(result) + ")";
    if (portOperationResult(result)) return describePortOperation(result);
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
