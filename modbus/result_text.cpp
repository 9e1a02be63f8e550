#include "modbus/result_text.h"

#include "modbus/transaction.h"

namespace selvane::modbus {

std::string describeResult(int32_t result) {
    if (result == 0) return "ok";
    if (result == -1) return "the port is not open; nothing sent";
    if (result == REGISTER_NOT_AVAILABLE)
        return "register not available on this drive; nothing sent";
    struct Part {
        int32_t bit;
        const char* words;
    };
    // 0x1000000 and 0x2000000 mean different things before and after sending;
    // the reply-phase bit (0x4000) tells which.
    const bool replyPhase = (result & amount::replyPhase) != 0;
    const Part parts[] = {
        {amount::unsupportedFunction,
         "function code or register count not supported; nothing sent"},
        {amount::purgeFailed, "purging the port failed"},
        {amount::ioFailed, replyPhase ? "reading the reply failed" : "writing the request failed"},
        {amount::shortCount, replyPhase ? "no reply or a short reply (fewer bytes than expected)"
                                        : "the request was not written whole"},
        {amount::wrongAddress, "the reply came from another address"},
        {amount::wrongFunction, "the reply carries another function code"},
        {amount::badCrcByte, "the reply's CRC is wrong (one byte)"},
        {2 * amount::badCrcByte, "the reply's CRC is wrong (both bytes)"},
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
