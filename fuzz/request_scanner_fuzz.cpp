// Fuzz target of the simulated drive's request side: the bytes a master sends
// are cut into frames by the request scanner, as the drive's line loop does,
// and each frame with a fitting CRC and the drive's address is answered.
// The input chooses the layout, the byte faults and whether the CRC of each
// frame is made to fit, so that answers are reached as well as rejections.
//
// What must hold: the scanner's lengths fit the buffer and the function; an
// answer repeats the request's address (the next one under the wrong-address
// fault) and function (bit 7 set for an exception), fits one RTU frame, and
// has a correct CRC unless a CRC fault was asked for; a read answer carries
// twice the register count in bytes; a request that is refused or only reads
// changes no register.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "sim/drive_model.h"
#include "sim/rtu_slave.h"

using namespace selvane::sim;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "request scanner: %s\n", what);
    std::abort();
}

void checkAnswer(DriveModel& model, std::span<const uint8_t> frame, uint16_t faults) {
    const RegisterFile before = model.registers();
    const std::vector<uint8_t> reply = replyTo(model, frame, faults);
    const auto has = [faults](Fault f) { return (faults & faultBit(f)) != 0; };
    if (reply.size() < 5 || reply.size() > 256) fail("an answer of impossible length");
    const uint8_t address =
        has(Fault::WrongAddress) ? static_cast<uint8_t>(frame[0] + 1) : frame[0];
    if (reply[0] != address) fail("an answer from another address");
    const bool refused = reply[1] == (frame[1] | 0x80);
    if (reply[1] != frame[1] && !refused) fail("an answer to another function");
    const std::size_t body = has(Fault::ExtraByte) ? reply.size() - 1 : reply.size();
    const bool crcFaults = has(Fault::BadCrcLow) || has(Fault::BadCrcBoth);
    if (!crcFaults && !crcMatches(std::span(reply).first(body))) fail("an answer with a bad CRC");
    if (refused && body != 5) fail("an exception reply that is not five bytes");
    const bool read = frame[1] == 3 || frame[1] == 4;
    if (read && !refused) {
        const std::size_t count = static_cast<std::size_t>((frame[4] << 8) | frame[5]);
        if (reply[2] != 2 * count || body != 5 + 2 * count) fail("a read answer of another size");
    }
    if ((refused || read) && !(model.registers() == before))
        fail("a refused or reading request changed a register");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    SimOptions options;
    options.profile = in.ConsumeBool() ? 1 : 0;
    options.spareRegisters = in.ConsumeIntegralInRange<uint16_t>(0, 100);
    constexpr uint16_t byteFaults = 2 | 4 | 8 | 16 | 128;  // those replyTo applies
    const auto faults = static_cast<uint16_t>(in.ConsumeIntegral<uint16_t>() & byteFaults);
    const bool fitCrc = in.ConsumeBool();
    DriveModel model(options);

    std::vector<uint8_t> pending = in.ConsumeRemainingBytes<uint8_t>();
    while (!pending.empty()) {
        const RequestScan scan = scanRequest(pending);
        std::size_t length = 0;
        switch (scan.state) {
            case RequestScan::State::NeedMore: {
                if (pending.size() >= 2) {
                    const uint8_t f = pending[1];
                    const std::size_t need = f == 16 && pending.size() >= 7 ? 9u + pending[6] : 8u;
                    if ((f != 16 && f != 3 && f != 4 && f != 6) || pending.size() >= need)
                        fail("more wanted for a frame that is complete");
                }
                return 0;  // the line would wait for the rest, or drop it
            }
            case RequestScan::State::UnknownFunction:
                if (pending[1] == 3 || pending[1] == 4 || pending[1] == 6 || pending[1] == 16)
                    fail("a known function called unknown");
                length = pending.size();  // such a frame ends with line silence
                break;
            case RequestScan::State::Complete:
                length = scan.length;
                if (length > pending.size() || length < 8) fail("a frame length out of bounds");
                if (pending[1] == 16 ? length != 9u + pending[6] : length != 8)
                    fail("a frame length that does not follow from its function");
                break;
        }
        std::vector<uint8_t> frame(pending.begin(),
                                   pending.begin() + static_cast<std::ptrdiff_t>(length));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
        if (frame.size() >= 4 && fitCrc) {
            frame.resize(frame.size() - 2);
            appendCrc(frame);
            frame[0] = options.node;
        }
        if (frame.size() >= 4 && crcMatches(frame) && frame[0] == options.node)
            checkAnswer(model, frame, faults);
    }
    return 0;
}
