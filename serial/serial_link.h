#pragma once
// The table of serial port records and the operations on one record. Every
// operation returns 0 for success or error bits that a setter ORs together.
#include <array>
#include <cstdint>

#include "common/clock.h"
#include "common/result.h"
#include "serial/link_flags.h"
#include "serial/port_driver.h"
#include "serial/port_record.h"

namespace selvane::serial {

namespace err {
constexpr int32_t alreadyOpen = 1;
constexpr int32_t openFailed = 2;
constexpr int32_t closeFailed = 4;
constexpr int32_t configureLine = 8;
constexpr int32_t configureTimeouts = 0x10;
constexpr int32_t getLineState = 0x20;
constexpr int32_t setLineState = 0x40;
constexpr int32_t setBaudRate = 0x100;
constexpr int32_t setByteSize = 0x800;
constexpr int32_t setParity = 0x1000;
constexpr int32_t setStopBits = 0x2000;
constexpr int32_t purge = 0x40000;
constexpr int32_t writeRaw = 0x1000000;
// readHandshake
constexpr int32_t handshakeReadFailed = 100;
constexpr int32_t handshakeTimeout = 0x200;
constexpr int32_t handshakeWrongByte = 0x300;
}  // namespace err

// Time-outs set on every port: a one-byte read gives up after 251 ms, a write
// of n bytes after n + 250 ms.
constexpr Timeouts portTimeouts{15, 1, 250, 1, 250};

class SerialLink {
public:
    static constexpr int portCount = 10;

    // The clock times the Modbus master's waits on this link; a scripted port
    // brings a virtual one.
    explicit SerialLink(PortDriver& driver, TickClock& clock = systemTickClock())
        : driver_(driver), clock_(clock) {}
    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // All traffic goes through this record.
    static constexpr int activePort = 1;

    PortRecord& record(int index) { return portTable_.at(static_cast<std::size_t>(index)); }
    PortRecord& active() { return record(activePort); }
    bool isOpen(int index) { return record(index).isOpen != 0; }
    PortDriver& driver() { return driver_; }
    TickClock& clock() { return clock_; }
    LinkFlags& flags() { return flags_; }

    // 0, alreadyOpen or openFailed; after a failure the record's openFailure
    // says why, in words too.
    Result openPort(int index);
    // The device is claimed for this program before it is opened (see
    // PortDriver::claim); a claim kept by closeLostLine for the same device
    // is used again. A refused claim fails the open like a refused device.
    //
    // 0 or closeFailed. The record is closed either way: a descriptor whose
    // close reports an error is released all the same. The claim on the
    // device ends with it, also when the record was already closed (by
    // closeLostLine).
    Result closePort(int index);
    // Closes the descriptor of a line that is gone (a hang-up, an adapter
    // pulled out), so that the device can come back under its name, but
    // keeps the claim on it: no other program takes the port before it is
    // opened again. 0 or closeFailed.
    Result closeLostLine(int index);
    Result purgePort(int index);
    Result configureLine(int index);
    Result configureTimeouts(int index);
    Result getLineState(int index);
    Result setLineState(int index);
    Result setBaudRate(uint32_t value, int index);
    Result setByteSize(uint8_t value, int index);
    Result setParity(Parity value, int index);
    Result setStopBits(uint8_t value, int index);
    // 0 when all count bytes left the port; otherwise writeRaw plus 1 when
    // the receive queue was purged afterwards. The record's bytesWritten says
    // how many went out (a write that timed out part-way fails too).
    Result writeRaw(uint32_t count, const uint8_t* buffer, int index);
    Result readHandshake(int index);
    // Waits up to ms for a byte to arrive without reading it (see
    // PortDriver::waitForInput); Failed when the port is not open.
    InputWait waitForInput(uint32_t ms, int index);
    // True when the record is open on a line that is gone (a hang-up, an
    // unplugged adapter): only closing it and opening the device again can
    // bring the drive back.
    bool lineGone(int index);

private:
    template <typename Apply>
    Result setLineField(int index, int32_t ownBit, Apply apply);

    PortDriver& driver_;
    TickClock& clock_;
    std::array<PortRecord, portCount> portTable_{};
    LinkFlags flags_;
};

}  // namespace selvane::serial
