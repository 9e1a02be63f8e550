/*
 * start() opens a loopback listener and an eventfd, then hands both to a worker thread. The worker
 * accepts a client, opens the line for it and runs one relay pass after another until a pass
 * returns false, then goes back to accepting. An Mbap pass carries one request with its reply, an
 * Rtu pass whatever bytes are ready. The worker's waits for input also watch the eventfd, which is
 * written but not read, so a single write from stop() stays visible to run() after a relay has
 * returned because of it.
 */
#include "sim/tcp_bridge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "modbus/crc16.h"
#include "net/mbap.h"
#include "serial/posix_port_driver.h"

namespace selvane::sim {
namespace {

using Clock = std::chrono::steady_clock;

// A send may take only part of the bytes, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a client that has gone into an error return; without it SIGPIPE could end the whole
// process.
bool sendAll(int fd, const uint8_t* bytes, std::size_t n) {
    std::size_t sent = 0;
    while (sent < n) {
        const ssize_t w = ::send(fd, bytes + sent, n - sent, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        sent += static_cast<std::size_t>(w);
    }
    return true;
}

// The line's counterpart of sendAll. A full line (EAGAIN) is no failure here: the loop waits up to
// 100 ms for room and then tries the rest again, whether or not the poll reported any.
bool writeAll(int fd, const uint8_t* bytes, std::size_t n) {
    std::size_t sent = 0;
    while (sent < n) {
        const ssize_t w = ::write(fd, bytes + sent, n - sent);
        if (w > 0) {
            sent += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 100) < 0 && errno != EINTR) return false;
    }
    return true;
}

}  // namespace

// Destroying a std::thread that is still joinable terminates the program, so the worker has to be
// joined before the members go.
TcpBridge::~TcpBridge() { stop(); }

// Expects a bridge that is not running: a second start would overwrite open descriptors, and
// assigning over a joinable std::thread terminates the program.
bool TcpBridge::start(uint16_t port, std::string* error) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Lets a port be bound again while connections of an earlier run still linger in TIME_WAIT. A
    // port that another socket is listening on is still refused.
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The tests run in order and stop at the first failure. The closing getsockname writes the
    // bound address back into a, which is how port 0 becomes the port the system chose.
    if (listener_ < 0 || wake_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        // The text is built before stop(), whose system calls could change errno.
        if (error != nullptr)
            *error =
                "cannot listen on TCP port " + std::to_string(port) + ": " + std::strerror(errno);
        stop();
        return false;
    }
    port_ = ntohs(a.sin_port);
    worker_ = std::thread([this] { run(); });
    return true;
}

// May be called repeatedly, and after a failed start: the descriptors go back to -1 and a joined
// thread is no longer joinable.
void TcpBridge::stop() {
    if (wake_ >= 0) {
        const uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }
    // The join comes before the closes because the worker still polls both descriptors; a number
    // closed too early could be given to some other file.
    if (worker_.joinable()) worker_.join();
    if (listener_ >= 0) ::close(listener_);
    if (wake_ >= 0) ::close(wake_);
    listener_ = -1;
    wake_ = -1;
}

std::string TcpBridge::address() const {
    return std::string(framing_ == net::Framing::Mbap ? "tcp" : "rtu+tcp") +
           "://127.0.0.1:" + std::to_string(port_);
}

void TcpBridge::run() {
    for (;;) {
        pollfd p[2] = {{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at before the listener, so a stop wins over a client waiting at the same moment.
        if ((p[1].revents & POLLIN) != 0) return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        serve(client);
        ::close(client);
    }
}

// Runs on the worker thread, including the call of linePath_. The caller closes the client
// whatever happens here; the line is closed here.
void TcpBridge::serve(int client) {
    // The drive's port, opened and set up as a master's serial port would be.
    serial::PosixPortDriver driver("");
    serial::OpenFailure failure;
    const serial::Handle line = driver.open(linePath_(), failure);
    if (line == serial::invalidHandle) return;  // no line: the client is let go
    serial::LineSettings s;
    (void)driver.getLineState(line, s);
    // Only these fields are replaced in the state just read from the port.
    s.baudRate = baud_;
    s.byteSize = 8;
    s.stopBits = 0;
    s.parity = parity_;
    s.dtrControl = serial::LineControl::Disable;
    s.rtsControl = serial::LineControl::Disable;
    if (driver.setLineState(line, s)) {
        if (framing_ == net::Framing::Rtu) {
            while (relayRtu(client, line)) {
            }
        } else {
            while (relayMbap(client, line)) {
            }
        }
    }
    (void)driver.close(line);
}

// One pass of the transparent relay: false when the client, the line or the
// bridge ends.
bool TcpBridge::relayRtu(int client, int line) {
    pollfd p[3] = {{client, POLLIN, 0}, {line, POLLIN, 0}, {wake_, POLLIN, 0}};
    // An interrupted poll counts as a pass that moved nothing, so serve() simply calls again.
    if (::poll(p, 3, -1) < 0) return errno == EINTR;
    if ((p[2].revents & POLLIN) != 0) return false;
    uint8_t buffer[512];
    // A hangup is taken to recv as well: bytes sent before it are still relayed, and the 0 or
    // error that follows ends the relay.
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const ssize_t r = ::recv(client, buffer, sizeof buffer, 0);
        if (r <= 0) return false;
        if (!writeAll(line, buffer, static_cast<std::size_t>(r))) return false;
    }
    // Input is taken before a hangup is considered, so the last bytes of a dropped line still
    // reach the client.
    if ((p[1].revents & POLLIN) != 0) {
        const ssize_t r = ::read(line, buffer, sizeof buffer);
        if (r > 0 && !sendAll(client, buffer, static_cast<std::size_t>(r))) return false;
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) return false;
    } else if ((p[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return false;  // the drive dropped the line
    }
    return true;
}

// One Modbus TCP request and its answer: false when the client, the line or
// the bridge ends, or the client sent a header no frame can follow.
bool TcpBridge::relayMbap(int client, int line) {
    std::vector<uint8_t> frame;
    // The length field counts the unit id, which is already the header's last byte, hence the -1.
    // With a seven-byte header and length 6 the frame is 7 - 1 + 6 = 12 bytes.
    while (frame.size() < net::mbapHeaderBytes ||
           frame.size() < net::mbapHeaderBytes - 1 + net::readMbapHeader(frame.data()).length) {
        if (frame.size() >= net::mbapHeaderBytes &&
            !net::mbapHeaderSound(net::readMbapHeader(frame.data())))
            return false;
        pollfd p[2] = {{client, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if ((p[1].revents & POLLIN) != 0) return false;
        // Asks for no more than this frame lacks, first the header and then the rest (7, then 5 of
        // 12 bytes), so a request sent right behind it stays in the socket for the next pass.
        const std::size_t want = frame.size() < net::mbapHeaderBytes
                                     ? net::mbapHeaderBytes - frame.size()
                                     : net::mbapHeaderBytes - 1 +
                                           net::readMbapHeader(frame.data()).length - frame.size();
        uint8_t buffer[260];
        const ssize_t r = ::recv(client, buffer, std::min(want, sizeof buffer), 0);
        if (r <= 0) return false;
        frame.insert(frame.end(), buffer, buffer + r);
    }
    const net::MbapHeader header = net::readMbapHeader(frame.data());
    const std::vector<uint8_t> request = net::rtuFromMbap(frame.data(), frame.size());
    // What a reply to an earlier request left on the line is not this one's.
    ::tcflush(line, TCIFLUSH);
    if (!writeAll(line, request.data(), request.size())) return false;
    if (header.unitId == 0) return true;  // a broadcast is not answered

    std::vector<uint8_t> reply;
    const auto deadline = Clock::now() + std::chrono::milliseconds(replyWaitMs);
    for (;;) {
        // A length of 0 means the bytes so far do not tell it yet, so reading goes on.
        const std::size_t whole = net::rtuReplyLength(reply.data(), reply.size());
        if (whole != 0 && reply.size() >= whole) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Less than a whole millisecond left rounds to 0 and ends the wait. A negative value must
        // not reach poll, which would then wait without limit.
        if (left.count() <= 0) break;
        pollfd p[2] = {{line, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(p, 2, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if ((p[1].revents & POLLIN) != 0) return false;
        if ((p[0].revents & POLLIN) != 0) {
            uint8_t buffer[260];
            const ssize_t r = ::read(line, buffer, sizeof buffer);
            if (r > 0)
                reply.insert(reply.end(), buffer, buffer + r);
            else if (r == 0 || (errno != EAGAIN && errno != EINTR))
                return false;
        } else if ((p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return false;  // the drive dropped the line
        }
    }
    // Worked out again because the loop also ends at the deadline, with a reply that may be
    // missing or cut short.
    const std::size_t whole = net::rtuReplyLength(reply.data(), reply.size());
    bool sound = whole != 0 && reply.size() >= whole;
    if (sound) {
        // The CRC covers all but the last two bytes and travels low byte first. For a 7-byte reply
        // it is computed over 5 and compared with bytes 5 and 6.
        const uint16_t crc = modbus::crc16Modbus(reply.data(), static_cast<int32_t>(whole - 2));
        sound = reply[whole - 2] == (crc & 0xFF) && reply[whole - 1] == (crc >> 8);
    }
    std::vector<uint8_t> pdu;
    uint8_t unit = header.unitId;
    if (sound) {
        unit = reply[0];
        pdu.assign(reply.begin() + 1, reply.begin() + static_cast<std::ptrdiff_t>(whole - 2));
    } else {
        // An exception reply is the function code with its top bit set, then the exception code:
        // function 4 gives 0x84, 0x0B.
        pdu = {static_cast<uint8_t>(request[1] | 0x80), 0x0B};
    }
    // One more than the PDU, for the unit id: the two-byte exception gives length 3.
    const auto length = static_cast<uint16_t>(pdu.size() + 1);
    std::vector<uint8_t> out = {static_cast<uint8_t>(header.transactionId >> 8),
                                static_cast<uint8_t>(header.transactionId & 0xFF),
                                0,
                                0,
                                static_cast<uint8_t>(length >> 8),
                                static_cast<uint8_t>(length & 0xFF),
                                unit};
    out.insert(out.end(), pdu.begin(), pdu.end());
    return sendAll(client, out.data(), out.size());
}

}  // namespace selvane::sim
