#include "serial/open_line.h"

namespace selvane::serial {

Result openWithLine(SerialLink& link, const std::string& name, uint32_t baudRate, Parity parity) {
    const int port = SerialLink::activePort;
    PortRecord& r = link.record(port);
    const bool keep = r.isOpen != 0 && r.name == name && !link.lineGone(port);
    if (keep) {
        // Bytes received at the last speed are garbage at this one. A failed
        // purge leaves them to the next transaction's own purge.
        (void)link.purgePort(port);
    } else {
        // Another port, or a dead line of this one: the claim on the device
        // is kept for the same port and ends for another (openPort decides).
        // The record is released whatever its close reports.
        if (r.isOpen != 0 && r.name == name) {
            (void)link.closeLostLine(port);
        } else if (r.isOpen != 0) {
            (void)link.closePort(port);
        }
        r.name = name;
        if (link.openPort(port) != 0) {
            r.name.clear();
            return err::openFailed;
        }
    }
    // A setter that failed leaves the line at another speed or framing; the
    // identification that follows finds out (the drive does not answer), so
    // the open itself stands.
    (void)link.setBaudRate(baudRate, port);
    (void)link.setByteSize(8, port);
    (void)link.setStopBits(0, port);
    (void)link.setParity(parity, port);
    return 0;
}

}  // namespace selvane::serial
