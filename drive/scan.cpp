#include "drive/scan.h"

#include "drive/identification.h"
#include "drive/register_map.h"
#include "drive/results.h"
#include "modbus/result_text.h"
#include "modbus/transaction.h"

namespace selvane::drive {
namespace {

// Exceptions a gateway gives for a device behind it that does not answer.
constexpr uint8_t kGatewayPathUnavailable = 10;
constexpr uint8_t kGatewayTargetFailed = 11;

// Reads the identification word with the probe's short reads; the result
// and the exception code of an exception reply (0 for none).
Result probeRead(DriveLink& link, uint8_t node, uint8_t& exception, bool& badCrc) {
    serial::SerialLink& serial = link.serial();
    constexpr int port = serial::SerialLink::activePort;
    serial::PortRecord& r = serial.record(port);
    const serial::LinkGuard held = serial.flags().acquire();
    if (!held) return code::linkUnavailable;
    if (!serial.isOpen(port)) return code::portNotOpen;
    serial::Timeouts quick = r.timeouts;
    quick.readIntervalTimeout = 0;
    quick.readTotalTimeoutMultiplier = 0;
    quick.readTotalTimeoutConstant = probeReadTimeoutMs;
    const bool cut = serial.driver().setTimeouts(r.handle, quick);
    modbus::ModbusRequest q;
    q.functionCode = 4;
    q.startRegister = profile1IdRegister;
    q.count = 1;
    const Result result = modbus::modbusTransaction(serial, node, q, port, link.traffic.load());
    if (cut) (void)serial.driver().setTimeouts(r.handle, r.timeouts);
    exception = 0;
    badCrc = false;
    if (r.replyLength == 5 && r.rxBuffer[0] == node && (r.rxBuffer[1] & 0x80) != 0)
        exception = r.rxBuffer[2];
    badCrc = (result & modbus::amount::badCrcByte) != 0;
    return result;
}

}  // namespace

NodeFound probeNode(DriveLink& link, uint8_t node) {
    NodeFound found;
    found.node = node;
    uint8_t exception = 0;
    bool badCrc = false;
    const Result r = probeRead(link, node, exception, badCrc);
    if (exception == kGatewayPathUnavailable || exception == kGatewayTargetFailed) return found;
    if (r != 0 && exception == 0) {
        const bool bytesCame = link.serial().active().replyLength > 0;
        if (!bytesCame) return found;
        found.presence = Presence::Doubtful;
        found.detail = badCrc ? "the reply's CRC is wrong" : modbus::describeResult(r);
        return found;
    }
    // Something answers: the drive identified as when connecting (a layout-0
    // drive refuses register 17 with an exception and is read on its own
    // layout).
    found.presence = Presence::Present;
    const uint8_t before = link.nodeId;
    link.nodeId = node;
    IdentifyObserver quiet;
    const Result id = identifyDrive(link, found.identity, quiet);
    link.nodeId = before;
    found.identified = (id == 0 || id == gearRatioUnknown) && found.identity.modelIndex >= 0;
    if (!found.identified)
        found.detail = exception != 0 ? "exception " + std::to_string(exception) + " (" +
                                            modbus::exceptionName(exception) + ")"
                                      : "not identified: " + modbus::describeResult(id);
    return found;
}

}  // namespace selvane::drive
