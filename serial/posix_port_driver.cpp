#include "serial/posix_port_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "serial/port_access.h"
#include "serial/port_holders.h"
#include "serial/port_list.h"

namespace selvane::serial {
namespace {

using Clock = std::chrono::steady_clock;

struct BaudEntry {
    uint32_t rate;
    speed_t code;
};
// Every speed the terminal interface names. A port may come with any of them
// (a USB adapter keeps the last speed a program set), and reading it back by
// its rate lets the open put the same speed back before the line is set.
constexpr BaudEntry kBauds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool speedCode(uint32_t rate, speed_t& code) {
    for (const BaudEntry& b : kBauds)
        if (b.rate == rate) {
            code = b.code;
            return true;
        }
    return false;
}

uint32_t speedRate(speed_t code) {
    for (const BaudEntry& b : kBauds)
        if (b.code == code) return b.rate;
    return 0;
}

// Milliseconds left until the deadline, for poll(); 0 when it has passed.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Sets or clears the DTR and RTS lines as the settings ask. A pseudo-terminal
// has no modem lines; their absence is not a failure.
void applyModemLines(Handle h, const LineSettings& s) {
    int bits = 0;
    if (s.dtrControl == LineControl::Disable) bits |= TIOCM_DTR;
    if (s.rtsControl == LineControl::Disable) bits |= TIOCM_RTS;
    if (bits != 0) (void)::ioctl(h, TIOCMBIC, &bits);
    int on = 0;
    if (s.dtrControl == LineControl::Enable) on |= TIOCM_DTR;
    if (s.rtsControl == LineControl::Enable) on |= TIOCM_RTS;
    if (on != 0) (void)::ioctl(h, TIOCMBIS, &on);
}

// A pseudo-terminal takes every setting but clears PARENB, and the C library,
// which checks what the terminal took, then reports EINVAL. When everything
// else is in force the line is as good as a pseudo-terminal line gets.
bool takenButParityEnable(Handle h, const termios& wanted) {
    if (errno != EINVAL) return false;
    termios now{};
    if (::tcgetattr(h, &now) != 0) return false;
    const tcflag_t framing = CSIZE | PARODD | CSTOPB | CRTSCTS | CREAD;
    return (now.c_cflag & framing) == (wanted.c_cflag & framing) &&
           cfgetospeed(&now) == cfgetospeed(&wanted) && now.c_iflag == wanted.c_iflag &&
           now.c_lflag == wanted.c_lflag;
}

}  // namespace

std::unique_ptr<DeviceClaim> PosixPortDriver::claim(const std::string& devicePath,
                                                    OpenFailure& failure) {
    return claimDevice(devicePath, lockFolder_, failure);
}

Handle PosixPortDriver::open(const std::string& devicePath, OpenFailure& failure) {
    failure = {};
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failure.systemError = errno;
        switch (failure.systemError) {
            case EACCES:
            case EPERM:
                failure.reason = OpenReason::PermissionDenied;
                failure.access = portAccessOf(devicePath);
                break;
            case ENOENT:
            case ENODEV:
            case ENXIO:
            case ENOTDIR:
                failure.reason = OpenReason::NoSuchDevice;
                failure.existingPorts = listSerialPorts();
                break;
            case EBUSY:
                // Another opener set the terminal's exclusive flag.
                failure.reason = OpenReason::ExclusiveLock;
                failure.holders = processesHolding(devicePath, true);
                break;
            default: failure.reason = OpenReason::Other; break;
        }
        return invalidHandle;
    }
    const auto refuse = [&](OpenReason reason, int error) {
        ::close(fd);
        failure.reason = reason;
        failure.systemError = error;
        return invalidHandle;
    };
    if (::isatty(fd) != 1) return refuse(OpenReason::NotASerialPort, errno);
    // Exclusive access: the advisory lock keeps out every program that asks
    // for it, including a second copy of this one run by root; TIOCEXCL below
    // keeps other (unprivileged) openers out of the terminal altogether.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        refuse(OpenReason::ExclusiveLock, errno);
        failure.holders = processesHolding(devicePath, true);
        return invalidHandle;
    }
    // A program that has the port open without asking for it alone (a
    // terminal, a modem manager probing the adapter) would take some of the
    // drive's replies: name it instead of talking past it.
    std::vector<PortHolder> others = processesHolding(devicePath, false);
    if (!others.empty()) {
        refuse(OpenReason::InUse, 0);
        failure.holders = std::move(others);
        return invalidHandle;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) return refuse(OpenReason::Other, errno);
    const LowLatencyState latency = requestLowLatency(fd);
    std::lock_guard lock(mutex_);
    timeouts_[fd] = Timeouts{};
    latency_[fd] = latency;
    return fd;
}

bool PosixPortDriver::close(Handle h) {
    LowLatencyState latency;
    {
        std::lock_guard lock(mutex_);
        timeouts_.erase(h);
        if (auto node = latency_.extract(h)) latency = node.mapped();
    }
    restoreLatency(h, latency);
    // The exclusive flag belongs to the terminal, not to this descriptor: clear
    // it, or the next opener is refused while someone else keeps it open.
    (void)::ioctl(h, TIOCNXCL);
    return ::close(h) == 0;
}

bool PosixPortDriver::getLineState(Handle h, LineSettings& out) {
    termios t{};
    if (::tcgetattr(h, &t) != 0) return false;
    out.baudRate = speedRate(cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
        case CS5: out.byteSize = 5; break;
        case CS6: out.byteSize = 6; break;
        case CS7: out.byteSize = 7; break;
        default: out.byteSize = 8; break;
    }
    // A pseudo-terminal keeps PARODD but always clears PARENB; odd parity is
    // reported from PARODD so that what was set reads back.
    if ((t.c_cflag & PARODD) != 0)
        out.parity = Parity::Odd;
    else if ((t.c_cflag & PARENB) != 0)
        out.parity = Parity::Even;
    else
        out.parity = Parity::None;
    out.stopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 0;
    out.parityCheck = (t.c_iflag & INPCK) != 0;
    out.outxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
    out.rtsControl = out.outxCtsFlow ? LineControl::Handshake : out.rtsControl;
    out.outX = (t.c_iflag & IXON) != 0;
    out.inX = (t.c_iflag & IXOFF) != 0;
    out.binary = (t.c_lflag & ICANON) == 0;
    return true;
}

bool PosixPortDriver::setLineState(Handle h, const LineSettings& s) {
    termios t{};
    if (::tcgetattr(h, &t) != 0) return false;
    // Rate 0 is a speed without a name (0, or one set through another
    // interface): the port keeps it. Any other rate must be one we can set.
    speed_t code{};
    const bool keepSpeed = s.baudRate == 0;
    if (!keepSpeed && !speedCode(s.baudRate, code)) return false;
    // Raw 8-bit transfer: no line editing, echo, signals or character
    // translation; the receiver is on and the modem status lines are ignored.
    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    switch (s.byteSize) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        case 8: t.c_cflag |= CS8; break;
        default: return false;
    }
    switch (s.parity) {
        case Parity::None: break;
        case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
        case Parity::Even: t.c_cflag |= PARENB; break;
        default: return false;
    }
    if (s.stopBits != 0) t.c_cflag |= CSTOPB;
    if (s.parityCheck) t.c_iflag |= INPCK;
    if (s.outxCtsFlow || s.rtsControl == LineControl::Handshake) t.c_cflag |= CRTSCTS;
    if (s.outX) t.c_iflag |= IXON;
    if (s.inX) t.c_iflag |= IXOFF;
    // Reads are timed by poll(), never by the terminal.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (!keepSpeed && (cfsetispeed(&t, code) != 0 || cfsetospeed(&t, code) != 0)) return false;
    if (::tcsetattr(h, TCSANOW, &t) != 0 && !takenButParityEnable(h, t)) return false;
    applyModemLines(h, s);
    return true;
}

bool PosixPortDriver::getTimeouts(Handle h, Timeouts& out) {
    std::lock_guard lock(mutex_);
    auto it = timeouts_.find(h);
    if (it == timeouts_.end()) return false;
    out = it->second;
    return true;
}

bool PosixPortDriver::setTimeouts(Handle h, const Timeouts& in) {
    std::lock_guard lock(mutex_);
    auto it = timeouts_.find(h);
    if (it == timeouts_.end()) return false;
    it->second = in;
    return true;
}

Timeouts PosixPortDriver::timeoutsOf(Handle h) {
    std::lock_guard lock(mutex_);
    auto it = timeouts_.find(h);
    return it == timeouts_.end() ? Timeouts{} : it->second;
}

bool PosixPortDriver::setupQueues(Handle h, uint32_t, uint32_t) {
    // The kernel sizes a terminal's queues itself; check only that the handle
    // is a terminal.
    return ::isatty(h) == 1;
}

bool PosixPortDriver::purge(Handle h, unsigned flags) {
    const bool tx = (flags & (purgeTxClear | purgeTxAbort)) != 0;
    const bool rx = (flags & (purgeRxClear | purgeRxAbort)) != 0;
    if (tx && rx) return ::tcflush(h, TCIOFLUSH) == 0;
    if (tx) return ::tcflush(h, TCOFLUSH) == 0;
    if (rx) return ::tcflush(h, TCIFLUSH) == 0;
    return true;
}

bool PosixPortDriver::read(Handle h, uint8_t* buffer, uint32_t n, uint32_t& got) {
    got = 0;
    if (n == 0) return true;
    const Timeouts to = timeoutsOf(h);
    const auto start = Clock::now();
    const auto total = start + std::chrono::milliseconds(to.readTotalTimeoutMultiplier * n +
                                                         to.readTotalTimeoutConstant);
    while (got < n) {
        auto deadline = total;
        if (got > 0 && to.readIntervalTimeout > 0)
            deadline = std::min(deadline,
                                Clock::now() + std::chrono::milliseconds(to.readIntervalTimeout));
        pollfd p{h, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (ready == 0) return true;                  // timed out: what came so far
        if ((p.revents & POLLIN) == 0) return false;  // hang-up or error, nothing to read
        const ssize_t r = ::read(h, buffer + got, n - got);
        if (r > 0) {
            got += static_cast<uint32_t>(r);
        } else if (r == 0) {
            return false;  // end of file: the other end hung up
        } else if (errno != EAGAIN && errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool PosixPortDriver::write(Handle h, const uint8_t* buffer, uint32_t n, uint32_t& written) {
    written = 0;
    const Timeouts to = timeoutsOf(h);
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(to.writeTotalTimeoutMultiplier * n +
                                                 to.writeTotalTimeoutConstant);
    while (written < n) {
        const ssize_t w = ::write(h, buffer + written, n - written);
        if (w > 0) {
            written += static_cast<uint32_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{h, POLLOUT, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno != EINTR) return false;
        if (ready == 0) return false;  // timed out: written tells how far it got
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    }
    // Synchronous: wait until the driver's output queue is empty, within the
    // same deadline.
    for (;;) {
        int pending = 0;
        if (::ioctl(h, TIOCOUTQ, &pending) != 0) return ::tcdrain(h) == 0;
        if (pending <= 0) return true;
        if (Clock::now() >= deadline) {
            // What is still queued never left the port.
            written -= std::min<uint32_t>(written, static_cast<uint32_t>(pending));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

InputWait PosixPortDriver::waitForInput(Handle h, uint32_t ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        pollfd p{h, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return InputWait::Failed;
        }
        if (ready == 0) return InputWait::Quiet;
        if ((p.revents & POLLIN) != 0) return InputWait::ByteWaiting;
        return InputWait::Failed;  // hang-up or error, nothing to read
    }
}

bool PosixPortDriver::lineGone(Handle h) {
    // A terminal whose far end closed (the master side of a pseudo-terminal)
    // or whose device went away (a USB adapter pulled out, the line hung up)
    // polls as hung up at once, readable or not; a quiet line polls as
    // nothing.
    pollfd p{h, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace selvane::serial
