#pragma once
// The operating system's side of a serial port, as a small table of
// operations, so the port table and the Modbus master never touch a platform
// API. PosixPortDriver is the termios implementation.
#include <cstdint>
#include <memory>
#include <string>

#include "serial/port_record.h"

namespace selvane::serial {

// What a look at the input finds (PortDriver::waitForInput).
enum class InputWait {
    Quiet,        // no byte came within the time
    ByteWaiting,  // a byte is waiting to be read (it was not read)
    Failed,       // the device failed or hung up, or the driver cannot look
};

enum PurgeFlags : unsigned {
    purgeTxAbort = 1,
    purgeRxAbort = 2,
    purgeTxClear = 4,
    purgeRxClear = 8,
};

// A program's claim on a device, held from the first open of the port to
// its last close (serial/port_claim.h); released when destroyed.
class DeviceClaim {
public:
    virtual ~DeviceClaim() = default;
    // Makes it a claim on the device the path names now (an adapter that
    // came back may have come back as another device): what it lacks is
    // claimed, what it no longer needs let go. False, with the reason in
    // failure, when another program holds what it lacks; the claim is then
    // as it was.
    virtual bool moveTo(const std::string& /*devicePath*/, OpenFailure& failure) {
        failure = {};
        return true;
    }
};

class PortDriver {
public:
    virtual ~PortDriver() = default;
    // Claims the device for this program before it is opened, so that no
    // other program takes it while the port is closed and opened again.
    // nullptr when another program holds it, with the reason in failure. A
    // driver whose open alone is exclusive (a scripted port) claims nothing.
    virtual std::unique_ptr<DeviceClaim> claim(const std::string& /*devicePath*/,
                                               OpenFailure& failure) {
        failure = {};
        return std::make_unique<DeviceClaim>();
    }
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
    // Waits up to ms for a byte to arrive, without reading it; returns at
    // once when one is already waiting. A driver that cannot look at its input
    // says Failed, so that no caller takes a quiet line for granted.
    virtual InputWait waitForInput(Handle, uint32_t /*ms*/) { return InputWait::Failed; }
    // True when the device reports that the line is gone for good: the far
    // end hung up, or the adapter was pulled out (its descriptor then answers
    // every read and write with an error). A quiet line is not gone. Drivers
    // that cannot tell say no.
    virtual bool lineGone(Handle) { return false; }
    // Milliseconds a reply may take on top of the line's own reply window:
    // the round trip through a network gateway, or the margin a slow serial
    // link was given (an adapter with a long latency, a radio modem).
    virtual uint32_t replyAllowanceMs(Handle) { return 0; }
    // True when the far end is itself the master of the drive's line and
    // puts each request on it with the line's quiet time before it (a
    // Modbus TCP gateway): the master's own pause before a request is then
    // not needed. A serial port, or a gateway that passes the bytes on as
    // they come, says no.
    virtual bool framesItsOwnLine(Handle) { return false; }
    // Reply frames that came in and were thrown away unread since the port
    // was opened: a gateway's late answers to requests given up on.
    virtual uint32_t discardedFrames(Handle) { return 0; }
    // Why the line is gone, in words (a network peer that closed the
    // connection, a malformed frame that made the driver close it); empty
    // while it is up or when the driver cannot tell.
    virtual std::string lineFault(Handle) { return {}; }
};

}  // namespace selvane::serial
