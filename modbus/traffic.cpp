#include "modbus/traffic.h"

#include "modbus/crc16.h"
#include "modbus/transaction.h"

namespace selvane::modbus {

Verdict verdictOf(int32_t result, const std::vector<uint8_t>& request,
                  const std::vector<uint8_t>& reply) {
    if (result == 0) return Verdict::Good;
    const auto has = [result](int32_t amount) { return (result & amount) != 0; };
    if (has(amount::ioFailed) || has(amount::purgeFailed)) return Verdict::PortFailed;
    if (has(amount::secondReply)) return Verdict::SecondReply;
    // An exception reply: five bytes from the node asked, its function with
    // bit 7 set, a good CRC.
    if (reply.size() == 5 && request.size() >= 2 && reply[0] == request[0] &&
        reply[1] == (request[1] | 0x80) &&
        crc16Modbus(reply.data(), 3) == static_cast<uint16_t>(reply[3] | (reply[4] << 8)))
        return Verdict::Refused;
    if (has(amount::shortCount)) return reply.empty() ? Verdict::NoReply : Verdict::ShortReply;
    if (has(amount::wrongAddress)) return Verdict::OtherAddress;
    if (has(amount::badCrcByte)) return Verdict::BadCrc;
    return Verdict::OtherReply;  // wrong function, or a reply that answers another request
}

const char* verdictName(Verdict v) {
    switch (v) {
        case Verdict::Good: return "good";
        case Verdict::Refused: return "refused";
        case Verdict::NoReply: return "no reply";
        case Verdict::ShortReply: return "short reply";
        case Verdict::BadCrc: return "CRC wrong";
        case Verdict::OtherAddress: return "reply from another node";
        case Verdict::OtherReply: return "reply to another request";
        case Verdict::SecondReply: return "second reply followed";
        case Verdict::PortFailed: return "port failed";
        case Verdict::LateDiscarded: return "late reply discarded";
    }
    return "?";
}

}  // namespace selvane::modbus
