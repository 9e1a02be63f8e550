#include "drive/drive_link.h"

#include <chrono>

#include "modbus/register_value.h"
#include "modbus/transaction.h"

namespace selvane::drive {
namespace {

uint8_t readFunction(Reg r) { return registerDefinition(r).kind == RegisterKind::Holding ? 3 : 4; }

}  // namespace

Result DriveLink::counted(int32_t transactionResult) {
    // A register the layout lacks, or a port found closed: nothing was sent.
    if (transactionResult == modbus::REGISTER_NOT_AVAILABLE || transactionResult < 0)
        return transactionResult;
    const bool good = transactionResult == 0;
    (good ? good_ : failed_).fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> lock(stateLock_);
    if (good && state_ == LinkState::Lost) {
        state_ = LinkState::Answering;
    } else if (!good && state_ == LinkState::Answering) {
        state_ = LinkState::Lost;
        lostSinceMs_ = nowMs();
    }
    return transactionResult;
}

int64_t DriveLink::nowMs() const {
    if (wallClockMs) return wallClockMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void DriveLink::connectionBegan() {
    const std::lock_guard<std::mutex> lock(stateLock_);
    if (state_ == LinkState::NotConnected) atStart_ = transactions();
    // The identification that began it was answered.
    state_ = LinkState::Answering;
}

void DriveLink::connectionEnded() {
    const std::lock_guard<std::mutex> lock(stateLock_);
    state_ = LinkState::NotConnected;
}

LinkHealth DriveLink::health() const {
    const TransactionCounts now = transactions();
    const std::lock_guard<std::mutex> lock(stateLock_);
    LinkHealth h;
    h.state = state_;
    if (state_ == LinkState::NotConnected) return h;
    h.lostSinceMs = state_ == LinkState::Lost ? lostSinceMs_ : 0;
    h.counts = {now.good - atStart_.good, now.failed - atStart_.failed};
    return h;
}

Result DriveLink::readAt(const serial::LinkGuard& held, uint8_t function, uint16_t start,
                         uint16_t count, int32_t& value) {
    if (!held) return linkUnavailable;
    if (!portOpen()) return portNotOpen;
    const int port = serial::SerialLink::activePort;
    modbus::ModbusRequest q;
    q.functionCode = function;
    q.startRegister = start;
    q.count = count;
    const int32_t result =
        counted(modbus::modbusTransaction(link_, nodeId, q, port, traffic.load()));
    if (result != 0) return result;
    const std::span<const uint8_t> values(link_.record(port).rxBuffer.data() + 3, 4);
    value =
        count >= 2 ? modbus::decodeS32(values.first<4>()) : modbus::decodeU16(values.first<2>());
    return 0;
}

Result DriveLink::read(const serial::LinkGuard& held, Reg r, int32_t& value) {
    const RegisterSlot s = map[r];
    return readAt(held, readFunction(r), s.start, s.count, value);
}

Result DriveLink::write(const serial::LinkGuard& held, Reg r, int32_t value) {
    if (!held) return linkUnavailable;
    if (!portOpen()) return portNotOpen;
    const RegisterSlot s = map[r];
    modbus::ModbusRequest q;
    q.startRegister = s.start;
    q.count = s.count;
    if (s.count == 2) {
        q.functionCode = 16;
        modbus::encodeS32(value, std::span(q.data).first<4>());
    } else {
        q.functionCode = 6;
        modbus::encodeU16(static_cast<uint16_t>(value), std::span(q.data).first<2>());
    }
    return counted(modbus::modbusTransaction(link_, nodeId, q, serial::SerialLink::activePort,
                                             traffic.load()));
}

Result DriveLink::read(Reg r, int32_t& value) {
    if (!portOpen()) return portNotOpen;
    // The port may be closed while the wait lets other handlers run; the
    // locked read checks it again.
    const serial::LinkGuard held = acquire();
    return read(held, r, value);
}

Result DriveLink::write(Reg r, int32_t value) {
    if (!portOpen()) return portNotOpen;
    const serial::LinkGuard held = acquire();
    return write(held, r, value);
}

}  // namespace selvane::drive
