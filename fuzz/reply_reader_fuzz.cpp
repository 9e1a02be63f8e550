// Fuzz target of the Modbus master's reply reader: a scripted port on a
// virtual clock plays a drive that answers each request with a reply built
// from the input: the right answer, the right answer with bytes changed, cut
// or added (with its CRC made to fit or not), an exception, stray bytes,
// silence or a hang-up, early, late or in pieces. Several transactions run on
// one link, so late bytes of one answer reach the next transaction.
//
// What must hold: a transaction that returns 0 holds a reply that answers its
// request (address, function, CRC, and byte count or echo); every
// transaction ends within its time bound; nothing reads or writes out of
// bounds (the sanitizers watch that).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "modbus/crc16.h"
#include "modbus/transaction.h"
#include "scripted_port.h"

using namespace selvane;

namespace {

constexpr int port = serial::SerialLink::activePort;
constexpr uint8_t address = 1;

void fail(const char* what, int32_t result) {
    std::fprintf(stderr, "reply reader: %s (result 0x%X)\n", what, static_cast<unsigned>(result));
    std::abort();
}

void appendCrc(std::vector<uint8_t>& frame) {
    const uint16_t crc = modbus::crc16Modbus(frame.data(), static_cast<int32_t>(frame.size()));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

// The answer a drive should give, from the request frame alone.
std::vector<uint8_t> rightAnswer(const std::vector<uint8_t>& request, FuzzedDataProvider& in) {
    std::vector<uint8_t> reply = {request[0], request[1]};
    if (request[1] == 3 || request[1] == 4) {
        const int count = (request[4] << 8) | request[5];
        reply.push_back(static_cast<uint8_t>(2 * count));
        for (int i = 0; i < 2 * count; ++i) reply.push_back(in.ConsumeIntegral<uint8_t>());
    } else {
        reply.insert(reply.end(), request.begin() + 2, request.begin() + 6);
    }
    appendCrc(reply);
    return reply;
}

std::vector<uint8_t> answerBytes(const std::vector<uint8_t>& request, FuzzedDataProvider& in) {
    std::vector<uint8_t> reply;
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: return rightAnswer(request, in);
        case 1: {  // the right answer, edited
            reply = rightAnswer(request, in);
            const int edits = in.ConsumeIntegralInRange<int>(1, 4);
            for (int e = 0; e < edits && !reply.empty(); ++e) {
                const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, reply.size() - 1);
                switch (in.ConsumeIntegralInRange<int>(0, 2)) {
                    case 0: reply[at] = in.ConsumeIntegral<uint8_t>(); break;
                    case 1: reply.erase(reply.begin() + static_cast<std::ptrdiff_t>(at)); break;
                    default:
                        reply.insert(reply.begin() + static_cast<std::ptrdiff_t>(at),
                                     in.ConsumeIntegral<uint8_t>());
                }
            }
            if (reply.size() > 2 && in.ConsumeBool()) {  // well formed, but wrong
                reply.resize(reply.size() - 2);
                appendCrc(reply);
            }
            return reply;
        }
        case 2:  // a refusal
            reply = {request[0], static_cast<uint8_t>(request[1] | 0x80),
                     in.ConsumeIntegral<uint8_t>()};
            appendCrc(reply);
            return reply;
        case 3: return in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 300));
        default: return {};  // silence
    }
}

// True when the stored reply answers the request in txBuffer.
bool answersRequest(const serial::PortRecord& r, int32_t expectedLength) {
    const auto& rx = r.rxBuffer;
    const auto& tx = r.txBuffer;
    if (r.replyLength != expectedLength || rx[0] != tx[0] || rx[1] != tx[1]) return false;
    const uint16_t crc = modbus::crc16Modbus(rx.data(), expectedLength - 2);
    if (rx[static_cast<std::size_t>(expectedLength - 2)] != (crc & 0xFF) ||
        rx[static_cast<std::size_t>(expectedLength - 1)] != (crc >> 8))
        return false;
    if (tx[1] == 3 || tx[1] == 4) return rx[2] == 2 * ((tx[4] << 8) | tx[5]);
    for (std::size_t i = 2; i < 6; ++i)
        if (rx[i] != tx[i]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    testing::VirtualClock clock;
    testing::ScriptedPort driver(clock);
    serial::SerialLink link(driver, clock);
    link.record(port).name = "scripted";
    if (link.openPort(port) != 0) fail("the scripted port did not open", 0);
    const uint32_t baud = in.ConsumeBool() ? 9600 : 19200;
    if (link.setBaudRate(baud, port) != 0) fail("the scripted port took no baud rate", 0);

    std::vector<testing::Arrival> script;  // the answer to the request about to be sent
    driver.answer = [&](std::span<const uint8_t>, uint32_t sentAt) {
        std::vector<testing::Arrival> out = script;
        for (testing::Arrival& a : out) a.atMs += sentAt;
        return out;
    };
    const int transactions = in.ConsumeIntegralInRange<int>(1, 4);
    for (int t = 0; t < transactions && in.remaining_bytes() > 0; ++t) {
        modbus::ModbusRequest q;
        static constexpr int32_t functions[] = {3, 4, 6, 16};
        q.functionCode =
            in.ConsumeBool() ? in.ConsumeIntegral<uint8_t>() : in.PickValueInArray(functions);
        q.startRegister = in.ConsumeIntegral<uint16_t>();
        q.count = in.ConsumeIntegralInRange<int32_t>(0, 130);
        for (uint8_t& b : q.data) b = in.ConsumeIntegral<uint8_t>();

        // The request the master will send, to build the drive's answer.
        std::array<uint8_t, 256> tx{};
        const modbus::RequestFrame frame = modbus::buildRequestFrame(
            address, static_cast<uint8_t>(q.functionCode), static_cast<uint16_t>(q.startRegister),
            static_cast<uint16_t>(q.count), q.data.data(), tx);
        script.clear();
        if (frame.supported) {
            const std::vector<uint8_t> request(tx.begin(), tx.begin() + frame.length);
            const std::vector<uint8_t> bytes = answerBytes(request, in);
            uint32_t at = in.ConsumeIntegralInRange<uint32_t>(0, 600);
            const uint32_t gap = in.ConsumeIntegralInRange<uint32_t>(0, 3);
            for (const uint8_t b : bytes) {
                script.push_back({at, b});
                at += gap + (in.ConsumeIntegralInRange<int>(0, 15) == 0 ? 40u : 0u);
            }
        }
        driver.hungUp = in.ConsumeIntegralInRange<int>(0, 30) == 0;

        const uint32_t t0 = clock.nowMs();
        int32_t result = 0;
        {
            const serial::LinkGuard held = link.flags().acquire();
            result = modbus::modbusTransaction(link, address, q, port);
        }
        const uint32_t took = clock.nowMs() - t0;
        const serial::PortRecord& r = link.record(port);
        if (result == 0 && !answersRequest(r, frame.expectedReplyLength))
            fail("success without a reply that answers the request", result);
        if (result == 0 && driver.hungUp) fail("success on a line that hung up", result);
        // The pause, the reply limit, one read that started just before it
        // ran out plus the rest after it, the quiet wait and the follow check.
        const uint32_t bound =
            modbus::requestPauseMs +
            modbus::replyLimitMs(std::max(frame.expectedReplyLength, 260), baud) + 251 +
            modbus::emptyReadSleepMs + modbus::drainLimitMs + modbus::followCheckMs + 2;
        if (took > bound) fail("a transaction outlasted its bound", result);
        if (driver.hungUp && took > modbus::requestPauseMs + 1)
            fail("a hang-up was not seen at once", result);
    }
    return 0;
}
