#pragma once
// The operating system's side of a serial port, as a small table of
// operations, so the port table and the Modbus master never touch a platform
// API. PosixPortDriver is the termios implementation.
#include <cstdint>
#include <string>

#include "serial/port_record.h"

namespace selvane::serial {

enum PurgeFlags : unsigned {
    purgeTxAbort = 1,
    purgeRxAbort = 2,
    purgeTxClear = 4,
    purgeRxClear = 8,
};

class PortDriver {
public:
    virtual ~PortDriver() = default;
    // Opens the device for exclusive read/write access; invalidHandle on
    // failure, with the reason in failure (its text is left to the caller).
    virtual Handle open(const std::string& devicePath, OpenFailure& failure) = 0;
    virtual bool close(Handle h) = 0;
    virtual bool getLineState(Handle h, LineSettings& out) = 0;
    virtual bool setLineState(Handle h, const LineSettings& in) = 0;
    virtual bool getTimeouts(Handle h, Timeouts& out) = 0;
    virtual bool setTimeouts(Handle h, const Timeouts& in) = 0;
    virtual bool setupQueues(Handle h, uint32_t inputSize, uint32_t outputSize) = 0;
    virtual bool purge(Handle h, unsigned flags) = 0;
    // Synchronous read of up to n bytes under the handle's time-outs; true with
    // got == 0 when nothing came in time, false on a device error or hang-up.
    virtual bool read(Handle h, uint8_t* buffer, uint32_t n, uint32_t& got) = 0;
    // Synchronous write: the bytes have left the port when it returns true. A
    // write that times out returns false, with written saying how many bytes
    // left the port (the rest were not sent).
    virtual bool write(Handle h, const uint8_t* buffer, uint32_t n, uint32_t& written) = 0;
    // True when the device reports that the line is gone for good: the far
    // end hung up, or the adapter was pulled out (its descriptor then answers
    // every read and write with an error). A quiet line is not gone. Drivers
    // that cannot tell say no.
    virtual bool lineGone(Handle) { return false; }
};

}  // namespace selvane::serial
