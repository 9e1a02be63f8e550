#pragma once
// The one place that decides how a port name is reached: a name with a
// network scheme (tcp://, rtu+tcp://, see net/network_address.h) through a
// gateway, every other name as a serial device through termios. The window
// and selvane-cli open all their ports through it.
#include "net/network_port_driver.h"
#include "serial/posix_port_driver.h"

namespace selvane::net {

class LineDriver : public serial::PortDriver {
public:
    // allowanceMs: what a reply through a gateway may take on top of the
    // line's reply window (--net-timeout).
    explicit LineDriver(uint32_t allowanceMs = defaultNetAllowanceMs,
                        std::string lockFolder = serial::systemLockFolder())
        : serial_(std::move(lockFolder)), network_(allowanceMs) {}

    // --reply-margin: what a reply on a serial port may take on top of the
    // drive's reply window.
    void setSerialReplyMargin(uint32_t ms) { serial_.setReplyMargin(ms); }

    std::unique_ptr<serial::DeviceClaim> claim(const std::string& devicePath,
                                               serial::OpenFailure& failure) override;
    serial::Handle open(const std::string& devicePath, serial::OpenFailure& failure) override;
    bool close(serial::Handle h) override { return of(h).close(h); }
    bool getLineState(serial::Handle h, serial::LineSettings& out) override {
        return of(h).getLineState(h, out);
    }
    bool setLineState(serial::Handle h, const serial::LineSettings& in) override {
        return of(h).setLineState(h, in);
    }
    bool getTimeouts(serial::Handle h, serial::Timeouts& out) override {
        return of(h).getTimeouts(h, out);
    }
    bool setTimeouts(serial::Handle h, const serial::Timeouts& in) override {
        return of(h).setTimeouts(h, in);
    }
    bool setupQueues(serial::Handle h, uint32_t in, uint32_t out) override {
        return of(h).setupQueues(h, in, out);
    }
    bool purge(serial::Handle h, unsigned flags) override { return of(h).purge(h, flags); }
    bool read(serial::Handle h, uint8_t* buffer, uint32_t n, uint32_t& got) override {
        return of(h).read(h, buffer, n, got);
    }
    bool write(serial::Handle h, const uint8_t* buffer, uint32_t n, uint32_t& written) override {
        return of(h).write(h, buffer, n, written);
    }
    serial::InputWait waitForInput(serial::Handle h, uint32_t ms) override {
        return of(h).waitForInput(h, ms);
    }
    bool lineGone(serial::Handle h) override { return of(h).lineGone(h); }
    uint32_t replyAllowanceMs(serial::Handle h) override { return of(h).replyAllowanceMs(h); }
    uint32_t discardedFrames(serial::Handle h) override { return of(h).discardedFrames(h); }
    bool framesItsOwnLine(serial::Handle h) override { return of(h).framesItsOwnLine(h); }
    std::string lineFault(serial::Handle h) override { return of(h).lineFault(h); }

private:
    serial::PortDriver& of(serial::Handle h) {
        return network_.owns(h) ? static_cast<serial::PortDriver&>(network_) : serial_;
    }

    serial::PosixPortDriver serial_;
    NetworkPortDriver network_;
};

}  // namespace selvane::net
