#include "drive/drive_link.h"

#include "modbus/transaction.h"

namespace selvane::drive {
namespace {

uint8_t readFunction(Reg r) { return registerDefinition(r).kind == RegisterKind::Holding ? 3 : 4; }

}  // namespace

int32_t DriveLink::readAt(const serial::LinkGuard& held, uint8_t function, uint16_t start,
                          uint16_t count, int32_t& value) {
    if (!held) return linkUnavailable;
    if (!portOpen()) return portNotOpen;
    const int port = serial::SerialLink::activePort;
    const int32_t result =
        modbus::modbusTransaction(link_, nodeId, function, start, count, nullptr, port);
    if (result != 0) return result;
    const auto& rx = link_.record(port).rxBuffer;
    if (count >= 2) {
        value = static_cast<int32_t>((static_cast<uint32_t>(rx[3]) << 24) |
                                     (static_cast<uint32_t>(rx[4]) << 16) |
                                     (static_cast<uint32_t>(rx[5]) << 8) | rx[6]);
    } else {
        value = rx[3] * 256 + rx[4];
    }
    return 0;
}

int32_t DriveLink::read(const serial::LinkGuard& held, Reg r, int32_t& value) {
    const RegisterSlot s = map[r];
    return readAt(held, readFunction(r), s.start, s.count, value);
}

int32_t DriveLink::write(const serial::LinkGuard& held, Reg r, int32_t value) {
    if (!held) return linkUnavailable;
    if (!portOpen()) return portNotOpen;
    const RegisterSlot s = map[r];
    modbus::ModbusRequest q;
    q.startRegister = s.start;
    q.count = s.count;
    const auto v = static_cast<uint32_t>(value);
    if (s.count == 2) {
        q.functionCode = 16;
        q.data[0] = static_cast<uint8_t>(v >> 24);
        q.data[1] = static_cast<uint8_t>(v >> 16);
        q.data[2] = static_cast<uint8_t>(v >> 8);
        q.data[3] = static_cast<uint8_t>(v);
    } else {
        q.functionCode = 6;
        q.data[0] = static_cast<uint8_t>(v >> 8);
        q.data[1] = static_cast<uint8_t>(v);
    }
    return modbus::modbusTransaction(
        link_, nodeId, static_cast<uint8_t>(q.functionCode), static_cast<uint16_t>(q.startRegister),
        static_cast<uint16_t>(q.count), q.data.data(), serial::SerialLink::activePort);
}

int32_t DriveLink::read(Reg r, int32_t& value) {
    if (!portOpen()) return portNotOpen;
    // The port may be closed while the wait lets other handlers run; the
    // locked read checks it again.
    const serial::LinkGuard held = acquire();
    return read(held, r, value);
}

int32_t DriveLink::write(Reg r, int32_t value) {
    if (!portOpen()) return portNotOpen;
    const serial::LinkGuard held = acquire();
    return write(held, r, value);
}

}  // namespace selvane::drive
