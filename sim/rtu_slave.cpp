#include "sim/rtu_slave.h"

#include "modbus/crc16.h"

namespace selvane::sim {
namespace {

constexpr uint8_t kReadHolding = 3;
constexpr uint8_t kReadInput = 4;
constexpr uint8_t kWriteSingle = 6;
constexpr uint8_t kWriteMultiple = 16;

// Largest counts that fit one RTU frame of 256 bytes.
constexpr uint16_t kMaxReadCount = 125;
constexpr uint16_t kMaxWriteCount = 123;

uint16_t word(std::span<const uint8_t> frame, std::size_t at) {
    return static_cast<uint16_t>((frame[at] << 8) | frame[at + 1]);
}

uint16_t crcOf(std::span<const uint8_t> bytes) {
    return modbus::crc16Modbus(bytes.data(), static_cast<int32_t>(bytes.size()));
}

std::vector<uint8_t> answerRead(RegisterFile& regs, std::span<const uint8_t> request,
                                RegisterKind kind) {
    const uint8_t address = request[0];
    const uint8_t function = request[1];
    const uint16_t first = word(request, 2);
    const uint16_t count = word(request, 4);
    if (count == 0 || count > kMaxReadCount) {
        return exceptionReply(address, function, ExceptionCode::IllegalDataValue);
    }
    if (!regs.holds(kind, first, count)) {
        return exceptionReply(address, function, ExceptionCode::IllegalDataAddress);
    }
    std::vector<uint8_t> reply = {address, function, static_cast<uint8_t>(2 * count)};
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t v = regs.get(kind, static_cast<uint16_t>(first + i)).value_or(0);
        reply.push_back(static_cast<uint8_t>(v >> 8));
        reply.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    appendCrc(reply);
    return reply;
}

// A write is answered by the first six bytes of the request and their CRC.
std::vector<uint8_t> echo(std::span<const uint8_t> request) {
    std::vector<uint8_t> reply(request.begin(), request.begin() + 6);
    appendCrc(reply);
    return reply;
}

std::vector<uint8_t> answerWriteSingle(DriveModel& model, std::span<const uint8_t> request) {
    const uint16_t reg = word(request, 2);
    if (!model.registers().set(RegisterKind::Holding, reg, word(request, 4))) {
        return exceptionReply(request[0], request[1], ExceptionCode::IllegalDataAddress);
    }
    model.onHoldingWritten(reg);
    return echo(request);
}

std::vector<uint8_t> answerWriteMultiple(DriveModel& model, std::span<const uint8_t> request) {
    const uint16_t first = word(request, 2);
    const uint16_t count = word(request, 4);
    const uint8_t byteCount = request[6];
    if (count == 0 || count > kMaxWriteCount || byteCount != 2 * count) {
        return exceptionReply(request[0], request[1], ExceptionCode::IllegalDataValue);
    }
    if (!model.registers().holds(RegisterKind::Holding, first, count)) {
        return exceptionReply(request[0], request[1], ExceptionCode::IllegalDataAddress);
    }
    for (uint16_t i = 0; i < count; ++i) {
        model.registers().set(RegisterKind::Holding, static_cast<uint16_t>(first + i),
                              word(request, 7 + 2 * std::size_t{i}));
    }
    for (uint16_t i = 0; i < count; ++i) model.onHoldingWritten(static_cast<uint16_t>(first + i));
    return echo(request);
}

std::vector<uint8_t> answer(DriveModel& model, std::span<const uint8_t> request) {
    const RequestScan scan = scanRequest(request);
    const bool knownFunction = scan.state != RequestScan::State::UnknownFunction;
    if (knownFunction &&
        (scan.state != RequestScan::State::Complete || scan.length != request.size())) {
        return exceptionReply(request[0], request[1], ExceptionCode::IllegalDataValue);
    }
    switch (request[1]) {
        case kReadHolding: return answerRead(model.registers(), request, RegisterKind::Holding);
        case kReadInput: return answerRead(model.registers(), request, RegisterKind::Input);
        case kWriteSingle: return answerWriteSingle(model, request);
        case kWriteMultiple: return answerWriteMultiple(model, request);
        default: return exceptionReply(request[0], request[1], ExceptionCode::IllegalFunction);
    }
}

}  // namespace

RequestScan scanRequest(std::span<const uint8_t> pending) {
    if (pending.size() < 2) return {RequestScan::State::NeedMore, 0};
    std::size_t length = 0;
    switch (pending[1]) {
        case kReadHolding:
        case kReadInput:
        case kWriteSingle: length = 8; break;
        case kWriteMultiple:
            if (pending.size() < 7) return {RequestScan::State::NeedMore, 0};
            length = 7 + std::size_t{pending[6]} + 2;
            break;
        default: return {RequestScan::State::UnknownFunction, 0};
    }
    if (pending.size() < length) return {RequestScan::State::NeedMore, 0};
    return {RequestScan::State::Complete, length};
}

bool crcMatches(std::span<const uint8_t> frame) {
    if (frame.size() < 4) return false;
    const uint16_t crc = crcOf(frame.first(frame.size() - 2));
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

void appendCrc(std::vector<uint8_t>& frame) {
    const uint16_t crc = crcOf(frame);
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

std::vector<uint8_t> exceptionReply(uint8_t address, uint8_t function, ExceptionCode code) {
    std::vector<uint8_t> reply = {address, static_cast<uint8_t>(function | 0x80),
                                  static_cast<uint8_t>(code)};
    appendCrc(reply);
    return reply;
}

std::vector<uint8_t> replyTo(DriveModel& model, std::span<const uint8_t> request, uint16_t faults) {
    const auto has = [faults](Fault f) { return (faults & faultBit(f)) != 0; };
    std::vector<uint8_t> reply =
        has(Fault::Exception) ? exceptionReply(request[0], request[1], ExceptionCode::ServerFailure)
                              : answer(model, request);
    if (has(Fault::WrongAddress)) {
        // Another drive's reply: the address differs, the CRC fits it.
        reply.resize(reply.size() - 2);
        reply[0] = static_cast<uint8_t>(reply[0] + 1);
        appendCrc(reply);
    }
    const std::size_t crcLow = reply.size() - 2;
    if (has(Fault::BadCrcLow) || has(Fault::BadCrcBoth)) reply[crcLow] ^= 0xFF;
    if (has(Fault::BadCrcBoth)) reply[crcLow + 1] ^= 0xFF;
    if (has(Fault::ExtraByte)) reply.push_back(0x00);
    return reply;
}

}  // namespace selvane::sim
