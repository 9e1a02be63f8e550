/*
 * Carries RTU frames over TCP to a gateway and serves the replies back as RTU bytes. open()
 * connects and files a Connection under its socket descriptor, which is also the handle that later
 * calls look up through find(). write() sends a request; read(), waitForInput() and purge() pull
 * bytes in through receive(), which puts them into ready directly for RTU framing, or by way of
 * incoming and takeFrames() for MBAP. Once endConnection() has marked a connection gone, no more
 * is sent or received on it, but its entry and fault text remain until close().
 */
#include "net/network_port_driver.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <system_error>
#include <vector>

#include "net/mbap.h"

namespace selvane::net {

using Clock = std::chrono::steady_clock;

// Created by open() and owned by the driver's table. The table's mutex does not cover these
// fields, so calls on one handle must not overlap.
struct NetworkPortDriver::Connection {
    int fd = -1;
    Framing framing = Framing::Mbap;
    serial::LineSettings line;
    serial::Timeouts timeouts;
    std::deque<uint8_t> ready;      // reply bytes for the master, as RTU
    std::vector<uint8_t> incoming;  // Modbus TCP bytes not yet a whole frame
    uint16_t transactionId = 0;     // the id of the last request sent
    bool awaiting = false;          // its reply has not come yet
    uint32_t discarded = 0;
    bool gone = false;
    std::string fault;
};

namespace {

using Connection = NetworkPortDriver::Connection;

// Rounds up, so that with 0.4 ms left poll() waits 1 ms instead of spinning on zero-length waits.
// A deadline already past gives 0, which makes poll() look without waiting.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::string systemText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The first reason is the one kept, since a second call returns at once. The socket is shut down
// but not closed here: its descriptor is still the key in the table, and its number must not be
// reused before close() removes the entry.
void endConnection(Connection& c, std::string why) {
    if (c.gone) return;
    c.gone = true;
    c.fault = std::move(why);
    c.ready.clear();
    c.incoming.clear();
    ::shutdown(c.fd, SHUT_RDWR);
}

// Takes the whole Modbus TCP frames out of what came in: the one answering
// the request in flight becomes RTU bytes to read, the others are counted.
void takeFrames(Connection& c) {
    // Offset of the first byte not yet consumed; the finished frames are erased together after the
    // loop.
    std::size_t at = 0;
    while (c.incoming.size() - at >= mbapHeaderBytes) {
        const MbapHeader h = readMbapHeader(&c.incoming[at]);
        if (!mbapHeaderSound(h)) {
            endConnection(c, "the gateway sent a Modbus TCP header with protocol " +
                                 std::to_string(h.protocolId) + " and length " +
                                 std::to_string(h.length) +
                                 " (a length of 2..254 and protocol 0 expected): the connection "
                                 "was closed");
            // endConnection() has emptied incoming, so the erase below must not run with the old
            // offset.
            return;
        }
        // The length field already counts the unit id, the seventh header byte, hence the minus
        // one: a length of 5 makes a frame of 11 bytes. An incomplete frame stays in incoming for
        // the next receive().
        const std::size_t whole = mbapHeaderBytes - 1 + h.length;
        if (c.incoming.size() - at < whole) break;
        // The id alone does not decide: before the first request it is 0 and nothing is awaited,
        // so a frame with id 0 is counted as discarded.
        if (c.awaiting && h.transactionId == c.transactionId) {
            const std::vector<uint8_t> rtu = rtuFromMbap(&c.incoming[at], whole);
            c.ready.insert(c.ready.end(), rtu.begin(), rtu.end());
            c.awaiting = false;
        } else {
            ++c.discarded;
        }
        at += whole;
    }
    c.incoming.erase(c.incoming.begin(), c.incoming.begin() + static_cast<std::ptrdiff_t>(at));
}

// Receives what the socket holds, waiting until the deadline for the first
// of it; false when nothing came in time. The connection ends when the peer
// closed it or it failed.
bool receive(Connection& c, Clock::time_point deadline) {
    if (c.gone) return false;
    for (;;) {
        pollfd p{c.fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0) {
            // The next round takes the time left from the same deadline, so signals do not
            // lengthen the wait.
            if (errno == EINTR) continue;
            endConnection(c, "the connection to the gateway failed: " + systemText(errno));
            return false;
        }
        if (ready == 0) return false;
        uint8_t buffer[4096];
        const ssize_t r = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (r == 0) {
            endConnection(c, "the gateway closed the connection");
            return false;
        }
        if (r < 0) {
            // poll() can report a socket readable and recv() still find nothing; that is a reason
            // to wait again, not a failure.
            if (errno == EAGAIN || errno == EINTR) continue;
            endConnection(c, "the connection to the gateway failed: " + systemText(errno));
            return false;
        }
        uint8_t* const end = buffer + r;
        if (c.framing == Framing::Rtu) {
            c.ready.insert(c.ready.end(), buffer, end);
        } else {
            c.incoming.insert(c.incoming.end(), buffer, end);
            takeFrames(c);
        }
        // True means that bytes arrived, not that ready has grown: they may be half an MBAP frame,
        // a discarded one, or a bad header that ended the connection. Callers therefore loop and
        // check ready and gone again.
        return true;
    }
}

// Sends all bytes before the deadline; false when they could not all go.
bool sendAll(Connection& c, const uint8_t* bytes, std::size_t n, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < n) {
        // Sending is tried first, and poll() waits only when the socket takes no more.
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE
        // could end the program.
        const ssize_t w = ::send(c.fd, bytes + sent, n - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (w > 0) {
            sent += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) {
            endConnection(c, "the connection to the gateway failed: " + systemText(errno));
            return false;
        }
        pollfd p{c.fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready == 0) return false;
    }
    return true;
}

// Tries the addresses of the host in order and returns the first connected descriptor, or -1 with
// an errno value in error. Each address has its own wait of connectTimeoutMs, so three silent ones
// take up to 6 seconds. After a success, error means nothing.
int connectTo(const NetworkAddress& a, int& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(a.host.c_str(), a.port.c_str(), &hints, &found) != 0 || found == nullptr) {
        // getaddrinfo() has error codes of its own that are not errno values, so a failed lookup
        // is reported as this one.
        error = EHOSTUNREACH;
        return -1;
    }
    int fd = -1;
    error = ECONNREFUSED;
    for (addrinfo* ai = found; ai != nullptr && fd < 0; ai = ai->ai_next) {
        // Non-blocking, so that connect() returns at once and the poll() below can limit the wait.
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                      ai->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        int result = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (result != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(connectTimeoutMs));
            // Holds if poll() times out. A failed connect also makes the socket writable, so only
            // SO_ERROR tells the outcome; it is copied to errno for the shared failure branch
            // below.
            int soError = ETIMEDOUT;
            socklen_t len = sizeof soError;
            if (ready > 0) ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            result = soError == 0 ? 0 : -1;
            errno = soError;
        }
        if (result != 0) {
            error = errno;
            ::close(fd);
            // Lets the loop go on to the next address.
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        // Requests are small and each waits for its reply: send them at once.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

}  // namespace

NetworkPortDriver::NetworkPortDriver(uint32_t allowanceMs) : allowanceMs_(allowanceMs) {}

// A Connection does not close its own descriptor, so those still in the table are closed here.
NetworkPortDriver::~NetworkPortDriver() {
    for (auto& [h, c] : connections_) ::close(c->fd);
}

// The lock covers the lookup only. The pointer stays valid while other handles come and go,
// because the map holds each Connection by unique_ptr, but not past close() of this handle.
NetworkPortDriver::Connection* NetworkPortDriver::find(serial::Handle h) {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(h);
    return it == connections_.end() ? nullptr : it->second.get();
}

bool NetworkPortDriver::owns(serial::Handle h) { return find(h) != nullptr; }

serial::Handle NetworkPortDriver::open(const std::string& devicePath,
                                       serial::OpenFailure& failure) {
    failure = {};
    const std::optional<NetworkAddress> address = parseNetworkAddress(devicePath);
    if (!address) {
        failure.reason = serial::OpenReason::BadNetworkAddress;
        return serial::invalidHandle;
    }
    int error = 0;
    const int fd = connectTo(*address, error);
    if (fd < 0) {
        failure.reason = serial::OpenReason::Other;
        failure.systemError = error;
        return serial::invalidHandle;
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->framing = address->framing;
    std::lock_guard lock(mutex_);
    connections_[fd] = std::move(c);
    return fd;
}

bool NetworkPortDriver::close(serial::Handle h) {
    // The entry leaves the table before the descriptor is closed. The system may give the freed
    // number to another open() at once, and erasing afterwards could remove that new connection.
    std::unique_ptr<Connection> c;
    {
        std::lock_guard lock(mutex_);
        const auto it = connections_.find(h);
        if (it == connections_.end()) return false;
        c = std::move(it->second);
        connections_.erase(it);
    }
    return ::close(c->fd) == 0;
}

bool NetworkPortDriver::getLineState(serial::Handle h, serial::LineSettings& out) {
    Connection* c = find(h);
    if (c == nullptr) return false;
    out = c->line;
    return true;
}

bool NetworkPortDriver::setLineState(serial::Handle h, const serial::LineSettings& in) {
    Connection* c = find(h);
    if (c == nullptr) return false;
    c->line = in;
    return true;
}

bool NetworkPortDriver::getTimeouts(serial::Handle h, serial::Timeouts& out) {
    Connection* c = find(h);
    if (c == nullptr) return false;
    out = c->timeouts;
    return true;
}

// read() and write() work out their deadlines from these values at each call.
bool NetworkPortDriver::setTimeouts(serial::Handle h, const serial::Timeouts& in) {
    Connection* c = find(h);
    if (c == nullptr) return false;
    c->timeouts = in;
    return true;
}

// The sizes are ignored; the result only says whether the handle is known.
bool NetworkPortDriver::setupQueues(serial::Handle h, uint32_t, uint32_t) {
    return find(h) != nullptr;
}

bool NetworkPortDriver::purge(serial::Handle h, unsigned flags) {
    Connection* c = find(h);
    if (c == nullptr) return false;
    if ((flags & (serial::purgeRxClear | serial::purgeRxAbort)) == 0) return true;
    // Whatever has arrived is taken in first: a Modbus TCP frame half in keeps
    // its place in the stream, so that the next header is found where it is.
    while (receive(*c, Clock::now())) {
    }
    // What is left of an unread reply counts as one discarded frame, however many bytes remain.
    if (c->framing == Framing::Mbap && !c->ready.empty()) ++c->discarded;
    c->ready.clear();
    if (c->framing == Framing::Rtu) c->incoming.clear();
    return !c->gone;
}

// Fills the buffer from ready and receives more until n bytes are there or time runs out. Running
// out of time is still a success, with got below n and possibly 0; false means an unknown handle
// or a connection that ended before giving any byte.
bool NetworkPortDriver::read(serial::Handle h, uint8_t* buffer, uint32_t n, uint32_t& got) {
    got = 0;
    Connection* c = find(h);
    if (c == nullptr) return false;
    if (n == 0) return true;
    const serial::Timeouts& to = c->timeouts;
    // Fixed once for the whole call: a multiplier of 10, a constant of 100 and n = 8 allow 180 ms.
    const auto total = Clock::now() + std::chrono::milliseconds(to.readTotalTimeoutMultiplier * n +
                                                                to.readTotalTimeoutConstant);
    for (;;) {
        while (got < n && !c->ready.empty()) {
            buffer[got++] = c->ready.front();
            c->ready.pop_front();
        }
        if (got == n) return true;
        // Bytes copied before the connection ended are still delivered; the next read then fails.
        if (c->gone) return got > 0;
        auto deadline = total;
        // The gap limit applies once a byte has come and starts anew after each arrival, but never
        // runs past the total.
        if (got > 0 && to.readIntervalTimeout > 0)
            deadline = std::min(deadline,
                                Clock::now() + std::chrono::milliseconds(to.readIntervalTimeout));
        // Nothing more in time: what came so far.
        if (!receive(*c, deadline)) return c->gone ? got > 0 : true;
    }
}

bool NetworkPortDriver::write(serial::Handle h, const uint8_t* buffer, uint32_t n,
                              uint32_t& written) {
    written = 0;
    Connection* c = find(h);
    if (c == nullptr || c->gone) return false;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(c->timeouts.writeTotalTimeoutMultiplier * n +
                                                 c->timeouts.writeTotalTimeoutConstant);
    if (c->framing == Framing::Rtu) {
        if (!sendAll(*c, buffer, n, deadline)) return false;
        written = n;
        return true;
    }
    // Wraps from 65535 to 0. It is stored only once the frame is accepted, so a refused buffer
    // leaves the request in flight with its id.
    const uint16_t id = static_cast<uint16_t>(c->transactionId + 1);
    const std::vector<uint8_t> frame = mbapFromRtu(buffer, n, id);
    if (frame.empty()) return false;  // not a whole RTU frame: nothing to send
    // From here on, a late reply to the previous request no longer matches and is discarded.
    c->transactionId = id;
    c->awaiting = true;
    if (!sendAll(*c, frame.data(), frame.size(), deadline)) return false;
    // Counts the caller's RTU bytes, not those on the wire: an 8-byte request reports 8 though 12
    // were sent.
    written = n;
    return true;
}

serial::InputWait NetworkPortDriver::waitForInput(serial::Handle h, uint32_t ms) {
    Connection* c = find(h);
    if (c == nullptr) return serial::InputWait::Failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // Loops because an arrival may leave ready empty, as half an MBAP frame does; the deadline
    // stays the same throughout.
    while (c->ready.empty()) {
        if (c->gone) return serial::InputWait::Failed;
        if (!receive(*c, deadline))
            return c->gone ? serial::InputWait::Failed : serial::InputWait::Quiet;
    }
    return serial::InputWait::ByteWaiting;
}

bool NetworkPortDriver::lineGone(serial::Handle h) {
    Connection* c = find(h);
    if (c == nullptr) return false;
    if (!c->gone) {
        // A peer that closed shows as readable with nothing to read.
        pollfd p{c->fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) {
            uint8_t byte = 0;
            // Peeking leaves the byte in the socket for receive() to take later.
            const ssize_t r = ::recv(c->fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (r == 0)
                endConnection(*c, "the gateway closed the connection");
            else if ((p.revents & (POLLERR | POLLHUP)) != 0)
                endConnection(*c, "the connection to the gateway failed");
        }
    }
    return c->gone;
}

uint32_t NetworkPortDriver::replyAllowanceMs(serial::Handle h) {
    return find(h) != nullptr ? allowanceMs_ : 0;
}

bool NetworkPortDriver::framesItsOwnLine(serial::Handle h) {
    Connection* c = find(h);
    return c != nullptr && c->framing == Framing::Mbap;
}

// A running total over the connection's life, raised by takeFrames() and purge() and not reset.
uint32_t NetworkPortDriver::discardedFrames(serial::Handle h) {
    Connection* c = find(h);
    return c != nullptr ? c->discarded : 0;
}

// Empty until the connection ends, then the first reason, readable until close().
std::string NetworkPortDriver::lineFault(serial::Handle h) {
    Connection* c = find(h);
    return c != nullptr ? c->fault : std::string();
}

}  // namespace selvane::net
