#pragma once
#include <map>
#include <mutex>
#include <string>

#include "serial/low_latency.h"
#include "serial/port_claim.h"
#include "serial/port_driver.h"

namespace selvane::serial {

// Serial ports through termios. The device is opened non-blocking and every
// wait is a poll() on a monotonic deadline, so the time-outs hold to the
// millisecond (the terminal's own VTIME counts in tenths of a second) and a
// hang-up or an unplugged adapter ends a wait at once.
//
// Before the device is opened it is claimed by the system's convention for
// serial ports, a lock file in the lock folder (serial/port_claim.h), which
// the port record keeps from the first open to the last close.
class PosixPortDriver : public PortDriver {
public:
    // The lock folder is the system's unless a test gives one of its own.
    explicit PosixPortDriver(std::string lockFolder = systemLockFolder())
        : lockFolder_(std::move(lockFolder)) {}
    std::unique_ptr<DeviceClaim> claim(const std::string& devicePath,
                                       OpenFailure& failure) override;
    Handle open(const std::string& devicePath, OpenFailure& failure) override;
    bool close(Handle h) override;
    bool getLineState(Handle h, LineSettings& out) override;
    bool setLineState(Handle h, const LineSettings& in) override;
    bool getTimeouts(Handle h, Timeouts& out) override;
    bool setTimeouts(Handle h, const Timeouts& in) override;
    bool setupQueues(Handle h, uint32_t inputSize, uint32_t outputSize) override;
    bool purge(Handle h, unsigned flags) override;
    bool read(Handle h, uint8_t* buffer, uint32_t n, uint32_t& got) override;
    bool write(Handle h, const uint8_t* buffer, uint32_t n, uint32_t& written) override;
    InputWait waitForInput(Handle h, uint32_t ms) override;
    bool lineGone(Handle h) override;
    // What a reply may take on top of the drive's reply window on every port
    // of this driver; 0 unless the technician gave a slow link a margin.
    uint32_t replyAllowanceMs(Handle) override { return replyMarginMs_; }
    void setReplyMargin(uint32_t ms) { replyMarginMs_ = ms; }

private:
    Timeouts timeoutsOf(Handle h);
    std::string lockFolder_;
    uint32_t replyMarginMs_ = 0;
    std::mutex mutex_;
    std::map<Handle, Timeouts> timeouts_;        // termios has no place for them
    std::map<Handle, LowLatencyState> latency_;  // undone at close
};

}  // namespace selvane::serial
