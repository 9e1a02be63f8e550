#pragma once
// What the master sends and receives, one record per transaction, for a
// traffic log. The transaction hands each record to an observer set on the
// link; with none set it only checks a pointer. The observer is called on the
// thread that made the transaction, with the link lock held: it must be quick
// and must not take the link (copy the record and return).
#include <chrono>
#include <cstdint>
#include <vector>

namespace selvane::modbus {

// What became of a request, from its result (modbus/transaction.h).
enum class Verdict : uint8_t {
    Good,           // a reply that answers the request
    Refused,        // an exception reply: the drive answered and refused
    NoReply,        // nothing came within the reply window
    ShortReply,     // fewer bytes than the reply needs
    BadCrc,         // a whole reply whose CRC is wrong
    OtherAddress,   // a reply from another node
    OtherReply,     // a whole reply that answers another request (function, register, count)
    SecondReply,    // the reply was followed by another: it may have been a late one
    PortFailed,     // the port could not be written or read
    LateDiscarded,  // bytes that came after a failed transaction, read and thrown away
};

struct TransactionTrace {
    // When the request went out (the system clock, for a log a person reads).
    std::chrono::system_clock::time_point at;
    std::vector<uint8_t> request;  // the whole frame, CRC included
    std::vector<uint8_t> reply;    // the bytes received (for LateDiscarded: those thrown away)
    int32_t result = 0;            // the transaction's result (0 for LateDiscarded)
    Verdict verdict = Verdict::Good;
    // From the request leaving the port to the end of the reply phase.
    std::chrono::microseconds took{0};
    // For BadCrc: the CRC the received bytes should have carried, low byte
    // first as on the line.
    uint16_t expectedCrc = 0;
};

class TrafficObserver {
public:
    virtual ~TrafficObserver() = default;
    virtual void transaction(const TransactionTrace& trace) = 0;
};

// The verdict of a transaction result with the reply it stored (an exception
// reply and a silent drive both carry the short-reply amount; the reply's
// length tells them apart).
Verdict verdictOf(int32_t result, const std::vector<uint8_t>& request,
                  const std::vector<uint8_t>& reply);

// Words for a verdict: "good", "no reply", ...
const char* verdictName(Verdict v);

}  // namespace selvane::modbus
