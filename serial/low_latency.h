#pragma once
// Low-latency mode of a serial port.
//
// A USB serial adapter does not pass every received byte to the host at once:
// an FTDI chip collects bytes until its buffer fills or its latency timer runs
// out, 16 ms by default. A one-register reply (7 bytes of 11 bits, 8 ms at 9600
// baud) may then reach the master up to 16 ms after its last byte: twice as
// long as the reply itself takes on the line. When the port's
// ASYNC_LOW_LATENCY flag is set, the ftdi_sio driver sets the chip's timer to
// 1 ms.
//
// The flag is asked for when the port is opened and put back as it was found
// when it is closed. A port without serial settings (a pseudo-terminal answers
// ENOTTY or EINVAL) or one that refuses the change is used as it is: the
// request is a wish, never a condition for opening.
#include <functional>

struct serial_struct;

namespace selvane::serial {

struct LowLatencyState {
    bool changed = false;  // the flag was off and this request set it
    bool active = false;   // the port reports the flag set after the request
    int error = 0;         // errno of a port that refused, else 0
};

// The ioctl through which the helper reads (TIOCGSERIAL) and writes
// (TIOCSSERIAL) a port's serial settings: 0, or -1 with errno set. The default
// is the system's; tests pass a model of a port.
using SerialIoctl = std::function<int(int fd, unsigned long request, serial_struct& settings)>;
int systemSerialIoctl(int fd, unsigned long request, serial_struct& settings);

// Sets ASYNC_LOW_LATENCY on the open port fd unless it is set already.
LowLatencyState requestLowLatency(int fd, const SerialIoctl& io = systemSerialIoctl);

// Clears the flag again when requestLowLatency set it; does nothing otherwise.
// Failures are ignored: the port may already be gone (an unplugged adapter).
void restoreLatency(int fd, const LowLatencyState& state,
                    const SerialIoctl& io = systemSerialIoctl);

}  // namespace selvane::serial
