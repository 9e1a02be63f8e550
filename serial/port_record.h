#pragma once
// One serial port record: the open device, its line settings and time-outs, and
// the request/reply buffers of the Modbus master.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "serial/open_failure.h"
#include "serial/parity.h"

namespace selvane::serial {

class DeviceClaim;

using Handle = int;
constexpr Handle invalidHandle = -1;

// Line settings in the shape of a serial driver's device control block: the
// framing values and the flags that decide flow control and the modem lines.
enum class LineControl : uint8_t { Disable, Enable, Handshake };

struct LineSettings {
    // Bits per second; 0 for a speed the driver has no name for, which
    // applying the settings leaves as the port has it.
    uint32_t baudRate = 9600;
    uint8_t byteSize = 8;
    Parity parity = Parity::None;
    uint8_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
    bool binary = true;
    bool parityCheck = false;
    bool outxCtsFlow = false;
    bool outxDsrFlow = false;
    LineControl dtrControl = LineControl::Enable;
    bool dsrSensitivity = false;
    bool txContinueOnXoff = false;
    bool outX = false;
    bool inX = false;
    bool errorChar = false;
    bool nullStrip = false;
    LineControl rtsControl = LineControl::Enable;
    bool abortOnError = false;
};

// Read and write time-outs in milliseconds, with the meaning serial drivers
// give them: a read of n bytes gives up after multiplier·n + constant, or when
// the gap between two bytes exceeds the interval; a write of n bytes gives up
// after multiplier·n + constant.
struct Timeouts {
    uint32_t readIntervalTimeout = 0;
    uint32_t readTotalTimeoutMultiplier = 0;
    uint32_t readTotalTimeoutConstant = 0;
    uint32_t writeTotalTimeoutMultiplier = 0;
    uint32_t writeTotalTimeoutConstant = 0;
};

struct PortRecord {
    Handle handle = invalidHandle;
    uint8_t isOpen = 0;
    std::string name;        // as chosen by the user: "ttyUSB0" or "/dev/ttyUSB0"
    std::string devicePath;  // built by openPort
    LineSettings lineSettings;
    Timeouts timeouts;
    std::array<uint8_t, 256> rxBuffer{};
    uint8_t rxByte = 0;
    uint32_t bytesRead = 0;
    int32_t expectedLength = 0;
    std::array<uint8_t, 256> txBuffer{};
    uint32_t bytesWritten = 0;

    // Why the last open failed (reason None after a good open).
    OpenFailure openFailure;
    // This program's claim on the device: taken by the first open, kept when
    // a line that went away is closed to be opened again, ended by the close
    // that releases the port.
    std::shared_ptr<DeviceClaim> claim;
    // The last Modbus transaction: the length of its request frame and the
    // number of reply bytes it stored.
    int32_t requestLength = 0;
    int32_t replyLength = 0;
    // Set when a request went out whole but no good reply was taken for it:
    // its reply may still be on its way, so the next transaction makes sure
    // that the reply it takes is not followed by another one.
    bool replyOutstanding = false;
    // When the last request went out whole (the link clock's milliseconds):
    // a late reply to it is counted from here.
    uint32_t requestSentMs = 0;
};

// The device path of a port name: a name that is already a path, or a
// network name (tcp://HOST:PORT), is used as it is, a bare device name is
// looked up under /dev.
std::string devicePathFor(const std::string& name);

}  // namespace selvane::serial
