#include "serial/serial_link.h"

#include <cerrno>

namespace selvane::serial {

std::string devicePathFor(const std::string& name) {
    // A network name (tcp://HOST:PORT) is no device under /dev.
    if (!name.empty() && name.front() == '/') return name;
    if (name.find("://") != std::string::npos) return name;
    return "/dev/" + name;
}

SerialLink::~SerialLink() {
    // Every record is released, whatever its close reports.
    for (int i = 0; i < portCount; ++i) (void)closePort(i);
}

Result SerialLink::openPort(int index) {
    PortRecord& r = record(index);
    if (r.isOpen) {
        r.openFailure = {};
        r.openFailure.reason = OpenReason::AlreadyOpen;
        r.openFailure.text = describeOpenFailure(r.devicePath, r.openFailure);
        return err::alreadyOpen;
    }
    r.devicePath = devicePathFor(r.name);
    // The claim comes first: of two programs that open the port at once,
    // the one refused never touches the device.
    // A claim kept while a lost line waited is moved to the device the name
    // stands for now.
    std::shared_ptr<DeviceClaim> fresh;
    bool claimed = false;
    if (r.claim) {
        claimed = r.claim->moveTo(r.devicePath, r.openFailure);
    } else {
        fresh = driver_.claim(r.devicePath, r.openFailure);
        claimed = fresh != nullptr;
    }
    if (!claimed) {
        r.handle = invalidHandle;
        r.isOpen = 0;
        r.openFailure.text = describeOpenFailure(r.devicePath, r.openFailure);
        return err::openFailed;
    }
    r.handle = driver_.open(r.devicePath, r.openFailure);
    bool ok = r.handle != invalidHandle;
    if (ok) {
        ok = configureLine(index) == 0 && configureTimeouts(index) == 0 &&
             driver_.setupQueues(r.handle, 8192, 8192);
        if (!ok) {
            r.openFailure.reason = OpenReason::LineSetupFailed;
            r.openFailure.systemError = errno;
        }
    }
    if (ok) {
        r.isOpen = 1;
        r.replyOutstanding = false;
        r.openFailure = {};
        if (fresh) r.claim = std::move(fresh);
        return 0;
    }
    // A claim taken for this open ends with it (`fresh`); one kept across a
    // lost line stays for the next try.
    // The device may have been opened before a later step failed: release it,
    // so that a failed open leaks nothing and leaves the port free.
    if (r.handle != invalidHandle) driver_.close(r.handle);
    r.handle = invalidHandle;
    r.isOpen = 0;
    r.openFailure.text = describeOpenFailure(r.devicePath, r.openFailure);
    return err::openFailed;
}

Result SerialLink::closePort(int index) {
    // The claim goes before the descriptor: once the last descriptor of a
    // pseudo-terminal is closed, the system may give its number to the next
    // one opened, whose opener must not find this program's claim under the
    // name. (Either way round, a program that opens the port in between is
    // refused for a moment: by the claim, or by the lock on the descriptor.)
    record(index).claim.reset();
    return closeLostLine(index);
}

Result SerialLink::closeLostLine(int index) {
    PortRecord& r = record(index);
    if (!r.isOpen) return 0;
    // Even when the close reports an error the descriptor is gone (Linux
    // releases it before it reports), so the record is closed in both cases.
    const bool closed = driver_.close(r.handle);
    r.isOpen = 0;
    r.handle = invalidHandle;
    return closed ? 0 : err::closeFailed;
}

Result SerialLink::purgePort(int index) {
    PortRecord& r = record(index);
    const unsigned all = purgeTxAbort | purgeRxAbort | purgeTxClear | purgeRxClear;
    return driver_.purge(r.handle, all) ? 0 : err::purge;
}

Result SerialLink::configureLine(int index) {
    PortRecord& r = record(index);
    if (!driver_.getLineState(r.handle, r.lineSettings)) return err::configureLine;
    // Raw 8-bit transfer, no hardware or software flow control, DTR and RTS
    // held inactive, no character replacement or stripping, no abort on line
    // errors. Framing (baud, data bits, parity, stop bits) is set afterwards.
    LineSettings& s = r.lineSettings;
    s.binary = true;
    s.parityCheck = false;
    s.outxCtsFlow = false;
    s.outxDsrFlow = false;
    s.dtrControl = LineControl::Disable;
    s.dsrSensitivity = false;
    s.txContinueOnXoff = false;
    s.outX = false;
    s.inX = false;
    s.errorChar = false;
    s.nullStrip = false;
    s.rtsControl = LineControl::Disable;
    s.abortOnError = false;
    if (!driver_.setLineState(r.handle, s)) return err::configureLine;
    return 0;
}

Result SerialLink::configureTimeouts(int index) {
    PortRecord& r = record(index);
    if (!driver_.getTimeouts(r.handle, r.timeouts)) return err::configureTimeouts;
    r.timeouts = portTimeouts;
    if (!driver_.setTimeouts(r.handle, r.timeouts)) return err::configureTimeouts;
    return 0;
}

Result SerialLink::getLineState(int index) {
    PortRecord& r = record(index);
    return driver_.getLineState(r.handle, r.lineSettings) ? 0 : err::getLineState;
}

Result SerialLink::setLineState(int index) {
    PortRecord& r = record(index);
    return driver_.setLineState(r.handle, r.lineSettings) ? 0 : err::setLineState;
}

// A setter reads the driver's state, stores its value and applies the state
// whatever the read gave; its own bit joins the two codes when either failed.
template <typename Apply>
Result SerialLink::setLineField(int index, int32_t ownBit, Apply apply) {
    int32_t result = getLineState(index);
    apply(record(index).lineSettings);
    result |= setLineState(index);
    return result != 0 ? (result | ownBit) : 0;
}

Result SerialLink::setBaudRate(uint32_t value, int index) {
    return setLineField(index, err::setBaudRate, [&](LineSettings& s) { s.baudRate = value; });
}

Result SerialLink::setByteSize(uint8_t value, int index) {
    return setLineField(index, err::setByteSize, [&](LineSettings& s) { s.byteSize = value; });
}

Result SerialLink::setParity(Parity value, int index) {
    return setLineField(index, err::setParity, [&](LineSettings& s) { s.parity = value; });
}

Result SerialLink::setStopBits(uint8_t value, int index) {
    return setLineField(index, err::setStopBits, [&](LineSettings& s) { s.stopBits = value; });
}

Result SerialLink::writeRaw(uint32_t count, const uint8_t* buffer, int index) {
    PortRecord& r = record(index);
    if (driver_.write(r.handle, buffer, count, r.bytesWritten)) return 0;
    // Leave nothing half-sent behind in the driver.
    driver_.purge(r.handle, purgeTxClear);
    const bool rxPurged = driver_.purge(r.handle, purgeRxClear);
    return err::writeRaw + (rxPurged ? 1 : 0);
}

bool SerialLink::lineGone(int index) {
    PortRecord& r = record(index);
    return r.isOpen != 0 && driver_.lineGone(r.handle);
}

InputWait SerialLink::waitForInput(uint32_t ms, int index) {
    PortRecord& r = record(index);
    if (r.isOpen == 0) return InputWait::Failed;
    return driver_.waitForInput(r.handle, ms);
}

Result SerialLink::readHandshake(int index) {
    PortRecord& r = record(index);
    if (!driver_.read(r.handle, &r.rxBuffer[0], 1, r.bytesRead)) return err::handshakeReadFailed;
    if (r.bytesRead == 0) return err::handshakeTimeout;
    if (r.rxBuffer[0] == '$') return 0;
    if (r.rxBuffer[0] == '?') {
        // The boot loader asks again: one more byte, not examined.
        if (!driver_.read(r.handle, &r.rxBuffer[0], 1, r.bytesRead))
            return err::handshakeReadFailed;
        return 0;
    }
    return err::handshakeWrongByte;
}

}  // namespace selvane::serial
