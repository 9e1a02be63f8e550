#pragma once
// A drive behind a network gateway, as a port: the connection is opened by
// name (net/network_address.h) and carries the Modbus master's RTU frames.
//
// rtu+tcp:// carries them as they are (a transparent gateway): the master's
// own reply reader reassembles a reply split across TCP segments by its
// expected length and CRC, as it does on a line.
//
// tcp:// translates. write() takes the RTU frame the master built, checks
// its CRC and sends its address and PDU under an MBAP header with a
// transaction id of its own, one more per request; read() serves the reply
// as an RTU frame (unit id, PDU, a CRC computed here) from the one MBAP frame
// that carries the id last sent. A frame with another id (a late answer to a
// request given up on, or a gateway that does not echo the id) is thrown away
// and counted, never served; so is a second frame with the same id. A header
// whose protocol is not 0 or whose length is outside 2..254 cannot be
// resynchronised in a byte stream: the connection is closed, with the reason
// in lineFault(). One request is in flight at a time: the master waits for
// each reply (or gives up on it) before it sends the next.
//
// There is no line on a socket: the line settings are kept and given back,
// and the purge throws away what has arrived and not been read.
#include <map>
#include <memory>
#include <mutex>

#include "net/network_address.h"
#include "serial/port_driver.h"

namespace selvane::net {

// The round trip a gateway may add to a reply, unless told otherwise.
constexpr uint32_t defaultNetAllowanceMs = 500;
// How long an open waits for the gateway to accept the connection.
constexpr uint32_t connectTimeoutMs = 2000;

class NetworkPortDriver : public serial::PortDriver {
public:
    explicit NetworkPortDriver(uint32_t allowanceMs = defaultNetAllowanceMs);
    ~NetworkPortDriver() override;

    // Whether h is a connection of this driver.
    bool owns(serial::Handle h);

    serial::Handle open(const std::string& devicePath, serial::OpenFailure& failure) override;
    bool close(serial::Handle h) override;
    bool getLineState(serial::Handle h, serial::LineSettings& out) override;
    bool setLineState(serial::Handle h, const serial::LineSettings& in) override;
    bool getTimeouts(serial::Handle h, serial::Timeouts& out) override;
    bool setTimeouts(serial::Handle h, const serial::Timeouts& in) override;
    bool setupQueues(serial::Handle h, uint32_t inputSize, uint32_t outputSize) override;
    bool purge(serial::Handle h, unsigned flags) override;
    bool read(serial::Handle h, uint8_t* buffer, uint32_t n, uint32_t& got) override;
    bool write(serial::Handle h, const uint8_t* buffer, uint32_t n, uint32_t& written) override;
    serial::InputWait waitForInput(serial::Handle h, uint32_t ms) override;
    bool lineGone(serial::Handle h) override;
    uint32_t replyAllowanceMs(serial::Handle h) override;
    uint32_t discardedFrames(serial::Handle h) override;
    // Modbus TCP: the gateway is the master of its line.
    bool framesItsOwnLine(serial::Handle h) override;
    std::string lineFault(serial::Handle h) override;

    struct Connection;

private:
    Connection* find(serial::Handle h);

    uint32_t allowanceMs_;
    std::mutex mutex_;  // guards the table, not the connections in it
    std::map<serial::Handle, std::unique_ptr<Connection>> connections_;
};

}  // namespace selvane::net
