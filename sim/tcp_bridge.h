#pragma once
// The simulated drive on the network, as a gateway in front of a real
// drive's line would put it: a thread listens on a TCP port of the loopback,
// serves one client at a time and passes its requests to the drive's
// pseudo-terminal, opened like any serial port at the drive's line settings,
// so the drive keeps its faults and its line timing.
//
// Framing::Rtu relays the bytes both ways as they are (a transparent
// gateway). Framing::Mbap speaks Modbus TCP: each request's unit id and PDU
// go to the line as an RTU frame; the drive's reply goes back under the
// request's header (its transaction id echoed) without its CRC. A reply that
// does not come within replyWaitMs, or comes with a wrong CRC, is answered
// with exception 11 (gateway target device failed to respond), as gateways
// do; a broadcast (unit 0) is answered with nothing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "net/network_address.h"
#include "serial/parity.h"

namespace selvane::sim {

class TcpBridge {
public:
    static constexpr int replyWaitMs = 1000;

    // linePath() gives the path of the drive's port at each new client (it
    // changes when an unplugged port comes back).
    TcpBridge(std::function<std::string()> linePath, uint32_t baud, serial::Parity parity,
              net::Framing framing)
        : linePath_(std::move(linePath)), baud_(baud), parity_(parity), framing_(framing) {}
    ~TcpBridge();  // stops and joins
    TcpBridge(const TcpBridge&) = delete;
    TcpBridge& operator=(const TcpBridge&) = delete;

    // Listens on 127.0.0.1:port (0: a free port, see port()) and starts
    // serving; false with the reason in *error.
    bool start(uint16_t port, std::string* error);
    void stop();
    uint16_t port() const { return port_; }
    // The name a master opens: tcp://127.0.0.1:PORT or rtu+tcp://127.0.0.1:PORT.
    std::string address() const;

private:
    void run();
    void serve(int client);
    bool relayRtu(int client, int line);
    bool relayMbap(int client, int line);

    std::function<std::string()> linePath_;
    uint32_t baud_;
    serial::Parity parity_;
    net::Framing framing_;
    uint16_t port_ = 0;
    int listener_ = -1;
    int wake_ = -1;
    std::thread worker_;
};

}  // namespace selvane::sim
