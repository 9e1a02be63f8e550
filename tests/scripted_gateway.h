#pragma once
// A network gateway played by the test: it listens on a free port of the
// loopback and runs a script for every connection a master makes, so a test
// can answer late, with another transaction id, in pieces, with a broken
// header, or close the connection mid-transaction.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace selvane::testing {

// One connection, seen from the gateway.
class GatewayPeer {
public:
    explicit GatewayPeer(int fd) : fd_(fd) {}
    // The next Modbus TCP request (header and PDU), or nullopt when none came
    // within the time or the master closed the connection.
    std::optional<std::vector<uint8_t>> request(int timeoutMs = 3000) {
        std::vector<uint8_t> frame;
        // The header's length field counts the unit id and the PDU: the
        // frame is 6 bytes more.
        const auto whole = [&] {
            return std::size_t{6} + static_cast<std::size_t>((frame[4] << 8) | frame[5]);
        };
        while (frame.size() < 7 || frame.size() < whole()) {
            const std::size_t want = frame.size() < 7 ? 7 - frame.size() : whole() - frame.size();
            if (!receive(frame, want, timeoutMs)) return std::nullopt;
        }
        return frame;
    }
    // Exactly n bytes as they come (an RTU request over TCP), or nullopt.
    std::optional<std::vector<uint8_t>> bytes(std::size_t n, int timeoutMs = 3000) {
        std::vector<uint8_t> got;
        while (got.size() < n)
            if (!receive(got, n - got.size(), timeoutMs)) return std::nullopt;
        return got;
    }
    void send(const std::vector<uint8_t>& bytes) {
        (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // True when the master closed its end within the time.
    bool masterClosed(int timeoutMs = 3000) {
        std::vector<uint8_t> sink;
        while (receive(sink, 256, timeoutMs)) sink.clear();
        return closed_;
    }

private:
    bool receive(std::vector<uint8_t>& into, std::size_t want, int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        uint8_t buffer[512];
        const ssize_t r = ::recv(fd_, buffer, std::min(want, sizeof buffer), 0);
        if (r <= 0) {
            closed_ = true;
            return false;
        }
        into.insert(into.end(), buffer, buffer + r);
        return true;
    }
    int fd_;
    bool closed_ = false;
};

// The reply a Modbus TCP server gives: the request's header with the id
// given, the length of unit id + PDU, then the unit id and the PDU.
inline std::vector<uint8_t> mbapReply(uint16_t transactionId, uint8_t unit,
                                      const std::vector<uint8_t>& pdu) {
    const auto length = static_cast<uint16_t>(pdu.size() + 1);
    // Made at its whole size and filled in place: GCC 12 at -O3 takes an
    // insert after a 7-byte list for a write out of bounds (a false warning).
    std::vector<uint8_t> out(7 + pdu.size());
    out[0] = static_cast<uint8_t>(transactionId >> 8);
    out[1] = static_cast<uint8_t>(transactionId & 0xFF);
    out[4] = static_cast<uint8_t>(length >> 8);
    out[5] = static_cast<uint8_t>(length & 0xFF);
    out[6] = unit;
    std::copy(pdu.begin(), pdu.end(), out.begin() + 7);
    return out;
}

inline uint16_t transactionIdOf(const std::vector<uint8_t>& frame) {
    return static_cast<uint16_t>((frame[0] << 8) | frame[1]);
}

class ScriptedGateway {
public:
    using Script = std::function<void(GatewayPeer&, int connection)>;

    explicit ScriptedGateway(Script script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 4);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedGateway() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    uint16_t port() const { return port_; }
    std::string address(const std::string& scheme = "tcp") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_);
    }
    int connections() const { return connections_.load(); }

private:
    void run() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            GatewayPeer peer(fd);
            script_(peer, connections_++);
            ::close(fd);
        }
    }
    Script script_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace selvane::testing
