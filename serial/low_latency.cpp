#include "serial/low_latency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace selvane::serial {
namespace {

constexpr int lowLatencyFlag = ASYNC_LOW_LATENCY;

}  // namespace

int systemSerialIoctl(int fd, unsigned long request, serial_struct& settings) {
    return ::ioctl(fd, request, &settings);
}

LowLatencyState requestLowLatency(int fd, const SerialIoctl& io) {
    LowLatencyState state;
    serial_struct settings{};
    if (io(fd, TIOCGSERIAL, settings) != 0) {
        state.error = errno;
        return state;
    }
    // Set already (by a udev rule, setserial or another program): leave it as
    // it was found, also at close.
    if ((settings.flags & lowLatencyFlag) != 0) {
        state.active = true;
        return state;
    }
    // Everything else is written back as read, so only the one flag changes.
    settings.flags |= lowLatencyFlag;
    if (io(fd, TIOCSSERIAL, settings) != 0) {
        state.error = errno;
        return state;
    }
    state.changed = true;
    // Some drivers take the request and keep no such flag; reading back tells.
    serial_struct now{};
    state.active = io(fd, TIOCGSERIAL, now) == 0 && (now.flags & lowLatencyFlag) != 0;
    return state;
}

void restoreLatency(int fd, const LowLatencyState& state, const SerialIoctl& io) {
    if (!state.changed) return;
    serial_struct settings{};
    if (io(fd, TIOCGSERIAL, settings) != 0) return;
    if ((settings.flags & lowLatencyFlag) == 0) return;
    settings.flags &= ~lowLatencyFlag;
    (void)io(fd, TIOCSSERIAL, settings);
}

}  // namespace selvane::serial
