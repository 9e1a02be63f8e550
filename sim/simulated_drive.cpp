#include "sim/simulated_drive.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim/line_timing.h"
#include "sim/rtu_slave.h"

namespace selvane::sim {
namespace {

using namespace std::chrono_literals;

// While idle the worker wakes this often to let the drive's own behaviour run.
constexpr auto kTickPeriod = 10ms;
// A request of an unknown function ends with this much line silence (about
// 3.5 characters at 9600 baud, rounded up).
constexpr auto kFrameSilence = 5ms;
// A partial request of a known function that stops this long is dropped, so
// the next request starts clean.
constexpr auto kAbandonPartial = 50ms;
// Faults: a split reply goes out as 3 bytes, the middle (if any), and the 2
// CRC bytes, 15 ms apart: 1 ms + 2 x 15 ms stays well inside the master's
// 100 ms reply window. (The late reply's delay is an option: 130 ms, past the
// window, unless set otherwise.)
constexpr auto kSplitGap = 15ms;
constexpr std::size_t kSplitFirstPiece = 3;
// A reply that cannot be written in this time (nobody reads the port) is lost.
constexpr auto kWriteTimeout = 1000ms;
// Before an unplug the last reply is given this long at least, and at most
// kDrainLimit, to be read by the application.
constexpr auto kDrainMinimum = 5ms;
constexpr auto kDrainLimit = 200ms;

std::optional<speed_t> speedFor(uint32_t baud) {
    switch (baud) {
        case 9600: return B9600;
        case 19200: return B19200;
        default: return std::nullopt;
    }
}

int pollTimeoutMs(std::chrono::steady_clock::duration left) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 60000));
}

// An exception reply saying the drive has no such register (exception 2).
bool refusesAddress(const std::vector<uint8_t>& reply) {
    return reply.size() == 5 && (reply[1] & 0x80) != 0 && reply[2] == 2;
}

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A request that writes holding register `reg`: function 6 at it, or 16
// over a range that holds it (the frame's CRC already checked).
bool writesRegister(std::span<const uint8_t> frame, int reg) {
    if (frame.size() < 6) return false;
    const int start = (frame[2] << 8) | frame[3];
    if (frame[1] == 6) return start == reg;
    if (frame[1] != 16) return false;
    const int count = (frame[4] << 8) | frame[5];
    return reg >= start && reg < start + count;
}

// Where a symlink points; empty when it is none.
std::string linkTarget(const std::string& path) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// A drive is a machine of its own: it answers in its time whatever the
// computer that plays it is doing. So the line's thread asks for a real-time
// priority where the program may have one (root, or a real-time limit): the
// lowest there is, or one step above the program's own when that is already
// real-time, so that neither the master nor other work on the machine keeps
// a reply waiting past the master's window. Without the right, the thread
// keeps the priority it has and nothing changes.
void standAboveTheMaster() {
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return;
    if (policy == SCHED_RR || policy == SCHED_FIFO) {
        if (param.sched_priority >= sched_get_priority_max(policy)) return;
        ++param.sched_priority;
    } else {
        policy = SCHED_RR;
        param.sched_priority = sched_get_priority_min(SCHED_RR);
    }
    // Refused without the right: the thread goes on as it is.
    (void)pthread_setschedparam(pthread_self(), policy, &param);
}

}  // namespace

SimulatedDrive::SimulatedDrive(SimOptions options, DriveTime time)
    : options_(std::move(options)),
      time_(time),
      model_(options_),
      faults_(options_.faults),
      bootFaults_(options_.bootFaults) {
    for (const OtherDrive& d : options_.otherDrives) {
        SimOptions o = options_;
        o.node = d.node;
        o.baud = d.baud.value_or(options_.baud);
        o.parity = d.parity.value_or(options_.parity);
        o.faults = d.faults;
        o.otherDrives.clear();
        OtherDrive at = d;
        at.baud = o.baud;
        at.parity = o.parity;
        others_.push_back({at, std::make_unique<DriveModel>(o)});
    }
}

SimulatedDrive::~SimulatedDrive() {
    stop();
    for (const int fd : heldNumbers_) ::close(fd);
}

bool SimulatedDrive::start(std::string* error) {
    if (worker_.joinable() || master_ >= 0) {
        if (error) *error = "already started";
        return false;
    }
    if (!speedFor(options_.baud)) {
        if (error) *error = "unsupported baud rate " + std::to_string(options_.baud);
        return false;
    }
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        if (error) *error = errnoText("eventfd");
        return false;
    }
    if (!openLine(error)) {
        closeLine();
        return false;
    }
    {
        const std::lock_guard lock(replugMutex_);
        stopRequested_ = false;
        replugRequested_ = false;
    }
    lastTick_ = Clock::now();
    unplugged_.store(false);
    unpluggedOnce_ = false;
    silenceNext_ = false;
    bootUnpluggedOnce_ = false;
    if ((options_.bootFaults & bootFaultBit(BootFault::Stuck)) != 0) enterBootLoader();
    serving_.store(true);
    worker_ = std::thread([this] { run(); });
    return true;
}

// Opens a pseudo-terminal pair set to the drive's line and makes the link.
// On failure the descriptors opened so far stay for closePort().
bool SimulatedDrive::openLine(std::string* error) {
    const auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    const speed_t speed = *speedFor(options_.baud);
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return fail(errnoText("posix_openpt"));
    if (grantpt(master_) != 0) return fail(errnoText("grantpt"));
    if (unlockpt(master_) != 0) return fail(errnoText("unlockpt"));
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) != 0) return fail(errnoText("ptsname_r"));

    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) return fail(errnoText(name));
    termios t{};
    if (tcgetattr(slave_, &t) != 0) return fail(errnoText("tcgetattr"));
    cfmakeraw(&t);
    cfsetspeed(&t, speed);
    t.c_cflag |= CLOCAL | CREAD;
    if (options_.parity != Parity::None) t.c_cflag |= PARENB;
    if (options_.parity == Parity::Odd) t.c_cflag |= PARODD;
    // The pseudo-terminal drops PARENB, and glibc then reports EINVAL when
    // nothing else changed; what counts is that the speed was taken.
    const int setResult = tcsetattr(slave_, TCSANOW, &t);
    const std::string setError = errnoText("tcsetattr");
    termios now{};
    if (tcgetattr(slave_, &now) != 0 || cfgetospeed(&now) != speed) {
        return fail(setResult != 0 ? setError : "the line speed was not taken");
    }

    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(errnoText("fcntl"));
    {
        const std::lock_guard lock(pathMutex_);
        slavePath_ = name;
        portPath_ = slavePath_;
    }
    return makeLink(error);
}

bool SimulatedDrive::makeLink(std::string* error) {
    if (options_.linkPath.empty()) return true;
    const auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    const char* link = options_.linkPath.c_str();
    struct stat st {};
    if (lstat(link, &st) == 0) {
        // Only a link that an earlier run left behind is replaced: one
        // that points at a pseudo-terminal. Any other file is kept.
        if (!S_ISLNK(st.st_mode))
            return fail(options_.linkPath + " exists and is not a symlink; not replaced");
        const std::string target = linkTarget(options_.linkPath);
        if (target.rfind("/dev/pts/", 0) != 0)
            return fail(options_.linkPath + " points at " + target +
                        ", not at a pseudo-terminal; not replaced");
        if (unlink(link) != 0) return fail(errnoText(link));
    }
    if (symlink(slavePath().c_str(), link) != 0) return fail(errnoText(link));
    linkMade_ = true;
    const std::lock_guard lock(pathMutex_);
    portPath_ = options_.linkPath;
    return true;
}

void SimulatedDrive::stop() {
    {
        const std::lock_guard lock(replugMutex_);
        stopRequested_ = true;
    }
    replugWanted_.notify_all();
    if (worker_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
        worker_.join();
    }
    closeLine();
}

void SimulatedDrive::closeLine() {
    serving_.store(false);
    closePort();
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
}

// Closes the pseudo-terminal and removes the link, but only while it is
// still the one this drive made. Closing the master side hangs the line up
// and removes its device; the slave side is kept open (hung up, unusable) for
// as long as this drive exists, because that keeps the system from giving the
// terminal's number to the next pseudo-terminal opened: a program that lost
// this line, and may still hold its name and its claim, never finds another
// program's terminal under it.
void SimulatedDrive::closePort() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    if (slave_ >= 0) heldNumbers_.push_back(slave_);
    slave_ = -1;
    if (linkMade_ && linkTarget(options_.linkPath) == slavePath())
        ::unlink(options_.linkPath.c_str());
    linkMade_ = false;
}

std::string SimulatedDrive::portPath() const {
    const std::lock_guard lock(pathMutex_);
    return portPath_;
}

std::string SimulatedDrive::slavePath() const {
    const std::lock_guard lock(pathMutex_);
    return slavePath_;
}

void SimulatedDrive::advance(uint32_t ms) {
    if (time_ != DriveTime::Manual) return;
    const std::lock_guard lock(modelMutex_);
    model_.tick(ms);
    for (Other& o : others_) o.model->tick(ms);
}

void SimulatedDrive::replug() {
    {
        const std::lock_guard lock(replugMutex_);
        if (!unplugged_.load()) return;
        replugRequested_ = true;
    }
    replugWanted_.notify_all();
}

std::vector<LoggedRequest> SimulatedDrive::traffic() const {
    const std::lock_guard lock(trafficMutex_);
    return {traffic_.begin(), traffic_.end()};
}

void SimulatedDrive::clearTraffic() {
    const std::lock_guard lock(trafficMutex_);
    traffic_.clear();
}

std::optional<uint16_t> SimulatedDrive::holding(uint16_t reg) const {
    const std::lock_guard lock(modelMutex_);
    return model_.registers().get(RegisterKind::Holding, reg);
}

bool SimulatedDrive::setHolding(uint16_t reg, uint16_t value) {
    const std::lock_guard lock(modelMutex_);
    return model_.registers().set(RegisterKind::Holding, reg, value);
}

void SimulatedDrive::raiseAlarms(uint16_t bits) {
    const std::lock_guard lock(modelMutex_);
    model_.raiseAlarms(bits);
}

void SimulatedDrive::setStandingAlarms(uint16_t bits) {
    const std::lock_guard lock(modelMutex_);
    model_.setStandingAlarms(bits);
}

std::optional<uint16_t> SimulatedDrive::storedHolding(uint16_t reg) const {
    const std::lock_guard lock(modelMutex_);
    return model_.judge().stored(reg);
}

std::optional<uint16_t> SimulatedDrive::input(uint16_t reg) const {
    const std::lock_guard lock(modelMutex_);
    return model_.registers().get(RegisterKind::Input, reg);
}

bool SimulatedDrive::setInput(uint16_t reg, uint16_t value) {
    const std::lock_guard lock(modelMutex_);
    return model_.registers().set(RegisterKind::Input, reg, value);
}

void SimulatedDrive::run() {
    standAboveTheMaster();
    while (true) {
        if (serve() != LineEnd::Unplug) break;
        if (!waitForReplug()) break;
        std::string error;
        if (!openLine(&error)) {
            // The port cannot come back (the link's place was taken): the
            // drive is gone for good.
            closePort();
            break;
        }
        unplugged_.store(false);
    }
    serving_.store(false);
}

void SimulatedDrive::tickNow() {
    const Clock::time_point now = Clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTick_);
    if (time_ != DriveTime::Real || elapsed.count() <= 0) return;
    const std::lock_guard lock(modelMutex_);
    model_.tick(static_cast<uint32_t>(elapsed.count()));
    for (Other& o : others_) o.model->tick(static_cast<uint32_t>(elapsed.count()));
    lastTick_ += elapsed;
}

// Serves the line until stop(), a hang-up or an unplug.
SimulatedDrive::LineEnd SimulatedDrive::serve() {
    rx_.clear();
    while (true) {
        auto wait = Clock::duration(kTickPeriod);
        if (!rx_.empty()) {
            const bool unknown = scanRequest(rx_).state == RequestScan::State::UnknownFunction;
            wait = std::min(wait,
                            lastByte_ + (unknown ? kFrameSilence : kAbandonPartial) - Clock::now());
        }
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int n = ::poll(fds, 2, pollTimeoutMs(wait));
        if (n < 0 && errno != EINTR) return LineEnd::Stop;
        if (fds[1].revents != 0) return LineEnd::Stop;
        if ((fds[0].revents & POLLIN) != 0) {
            readPending();
        } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return LineEnd::Stop;
        }
        tickNow();
        if (!serveFrames()) return end_;
    }
}

// The port stays away for --replug-ms, or until replug() or stop(); the drive
// keeps its own time meanwhile. False when stop() was called.
bool SimulatedDrive::waitForReplug() {
    const auto until = Clock::now() + std::chrono::milliseconds(options_.replugMs);
    std::unique_lock lock(replugMutex_);
    while (!stopRequested_ && !replugRequested_ && Clock::now() < until) {
        replugWanted_.wait_for(lock, std::min<Clock::duration>(kTickPeriod, until - Clock::now()));
        lock.unlock();
        tickNow();
        lock.lock();
    }
    replugRequested_ = false;
    return !stopRequested_;
}

// Takes the complete frames out of the receive buffer and handles them.
// Returns false when the worker must end.
bool SimulatedDrive::serveFrames() {
    if (boot_) return serveBootLoader();
    while (!rx_.empty()) {
        const RequestScan scan = scanRequest(rx_);
        const auto quiet = Clock::now() - lastByte_;
        std::vector<uint8_t> frame;
        if (scan.state == RequestScan::State::Complete) {
            frame.assign(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(scan.length));
            rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(scan.length));
        } else if (scan.state == RequestScan::State::UnknownFunction && quiet >= kFrameSilence) {
            frame.swap(rx_);
        } else {
            if (quiet >= kAbandonPartial) rx_.clear();
            return true;
        }
        if (!handleFrame(frame)) return false;
        // What follows a boot request belongs to the boot loader.
        if (boot_) return serveBootLoader();
    }
    return true;
}

bool SimulatedDrive::handleFrame(std::span<const uint8_t> frame) {
    const Clock::time_point requestEnd = lastByte_;
    // At another speed or parity a drive would only receive garbage.
    const bool mine = lineMatches();
    if (!mine && others_.empty()) {
        ++ignored_;
        return true;
    }
    if (!crcMatches(frame)) {
        ++badCrc_;
        return true;
    }
    if (frame[0] != options_.node || !mine) {
        // A further drive on the line answers for itself, with its own
        // faults only.
        Other* other = otherAt(frame[0]);
        if (other == nullptr) {
            ++ignored_;
            return true;
        }
        if ((other->at.faults & faultBit(Fault::Silent)) != 0) {
            logRequest(frame, {});
            ++ignored_;
            return true;
        }
        std::vector<uint8_t> reply;
        {
            const std::lock_guard lock(modelMutex_);
            reply = replyTo(*other->model, frame, other->at.faults);
        }
        logRequest(frame, reply);
        if (!sendReply(reply, other->at.faults, requestEnd)) {
            end_ = LineEnd::Stop;
            return false;
        }
        return true;
    }
    uint16_t faults = faults_.load();
    if (const int after = onceAfter_.load(); after >= 0) {
        if (after == 0) faults = static_cast<uint16_t>(faults | onceFaults_.load());
        onceAfter_.store(after - 1);
    }
    if (const int reg = onWriteReg_.load(); reg >= 0 && writesRegister(frame, reg)) {
        if (const int skip = onWriteSkip_.load(); skip > 0) {
            onWriteSkip_.store(skip - 1);
        } else {
            faults = static_cast<uint16_t>(faults | onWriteFaults_.load());
            onWriteReg_.store(-1);
        }
    }
    if ((faults & faultBit(Fault::Hangup)) != 0) {
        logRequest(frame, {});
        hangUp();
        end_ = LineEnd::HangUp;
        return false;
    }
    const bool unanswered =
        frame.size() >= 4 &&
        unanswered_.load() == (uint32_t{frame[1]} << 16 | uint32_t{frame[2]} << 8 | frame[3]);
    if ((faults & faultBit(Fault::Silent)) != 0 || silenceNext_ || unanswered) {
        silenceNext_ = false;
        logRequest(frame, {});
        ++ignored_;
        return true;
    }
    std::vector<uint8_t> reply;
    {
        const std::lock_guard lock(modelMutex_);
        reply = replyTo(model_, frame, faults);
    }
    if ((faults & faultBit(Fault::IgnoreUnknown)) != 0 && refusesAddress(reply)) {
        logRequest(frame, {});
        ++ignored_;
        return true;
    }
    logRequest(frame, reply);
    // The drive answers its boot request and restarts into the boot loader;
    // whoever has its answer finds the drive there.
    if (isBootRequest(frame, reply)) enterBootLoader();
    if (!sendReply(reply, faults, requestEnd)) {
        end_ = LineEnd::Stop;
        return false;
    }
    const int unplugAt = unplugAt_.load();
    if ((options_.unplugAfter > 0 && !unpluggedOnce_ && answered_.load() >= options_.unplugAfter) ||
        (unplugAt >= 0 && answered_.load() >= unplugAt)) {
        unpluggedOnce_ = true;
        unplugAt_.store(-1);
        unplug();
        end_ = LineEnd::Unplug;
        return false;
    }
    return true;
}

void SimulatedDrive::logRequest(std::span<const uint8_t> frame, const std::vector<uint8_t>& reply) {
    const std::span<const uint8_t> body = frame.first(frame.size() - 2);  // without the CRC
    const auto word = [&](std::size_t at) {
        return static_cast<uint16_t>((body[at] << 8) | body[at + 1]);
    };
    LoggedRequest r;
    r.function = body[1];
    if (body.size() >= 6) {
        r.start = word(2);
        r.count = word(4);
        if (r.function == 6) {
            r.count = 1;
            r.values = {word(4)};
        }
        if (r.function == 16) {
            for (std::size_t at = 7; at + 1 < body.size() && r.values.size() < r.count; at += 2)
                r.values.push_back(word(at));
        }
    }
    r.answered = !reply.empty();
    r.node = frame[0];
    if (reply.size() >= 3 && (reply[1] & 0x80) != 0) r.exception = reply[2];
    const std::lock_guard lock(trafficMutex_);
    traffic_.push_back(std::move(r));
    if (traffic_.size() > trafficLimit) traffic_.pop_front();
}

// Writes the reply with the timing the faults and the line ask for, watching
// the line for the start of a further request meanwhile.
bool SimulatedDrive::sendReply(const std::vector<uint8_t>& reply, uint16_t faults,
                               Clock::time_point requestEnd) {
    // Bytes already waiting behind this request arrived before its reply.
    bool overlap = !rx_.empty();
    const uint16_t lateBits =
        faultBit(Fault::Late) | faultBit(Fault::LateOnce) | faultBit(Fault::LateThenSilent);
    const bool late = (faults & lateBits) != 0;
    if ((faults & faultBit(Fault::LateOnce)) != 0)
        faults_.fetch_and(static_cast<uint16_t>(~faultBit(Fault::LateOnce)));
    if ((faults & faultBit(Fault::LateThenSilent)) != 0) {
        faults_.fetch_and(static_cast<uint16_t>(~faultBit(Fault::LateThenSilent)));
        silenceNext_ = true;
    }
    const auto firstByteAt =
        requestEnd + std::chrono::milliseconds(late ? options_.lateByMs : options_.replyDelayMs);
    if (!waitUntil(firstByteAt, overlap)) return false;

    std::vector<std::span<const uint8_t>> pieces;
    const std::span<const uint8_t> all(reply);
    if ((faults & faultBit(Fault::Split)) != 0 && all.size() > kSplitFirstPiece) {
        pieces = {all.first(kSplitFirstPiece)};
        std::span<const uint8_t> rest = all.subspan(kSplitFirstPiece);
        if (rest.size() > 2) {
            pieces.push_back(rest.first(rest.size() - 2));
            rest = rest.last(2);
        }
        pieces.push_back(rest);
    } else {
        pieces = {all};
    }
    // Counted just before the last byte goes out, so whoever has read the
    // whole reply also sees the counters.
    const auto countAnswer = [&] {
        if (readPending() > 0) overlap = true;
        if (overlap) ++overlaps_;
        ++answered_;
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && !waitUntil(Clock::now() + kSplitGap, overlap)) return false;
        const bool lastPiece = i + 1 == pieces.size();
        const std::span<const uint8_t> piece = pieces[i];
        if (!options_.lineDelay) {
            if (lastPiece) countAnswer();
            if (!writeAll(piece)) return false;
            continue;
        }
        // On a real line a byte has arrived one character time after the
        // previous one; the times are kept from the start of the piece so
        // that rounding does not add up.
        Clock::time_point due = Clock::now();
        for (std::size_t k = 0; k < piece.size(); ++k) {
            due += characterTime(options_.baud);
            if (!waitUntil(due, overlap)) return false;
            if (lastPiece && k + 1 == piece.size()) countAnswer();
            if (!writeAll(piece.subspan(k, 1))) return false;
        }
    }
    return true;
}

bool SimulatedDrive::lineMatches(uint32_t baud, Parity parity) const {
    termios t{};
    if (tcgetattr(slave_, &t) != 0) return false;
    if (cfgetospeed(&t) != speedFor(baud)) return false;
    const bool odd = (t.c_cflag & PARODD) != 0;
    return parity == Parity::Odd ? odd : !odd;
}

SimulatedDrive::Other* SimulatedDrive::otherAt(uint8_t node) {
    for (Other& o : others_)
        if (o.at.node == node && lineMatches(*o.at.baud, *o.at.parity)) return &o;
    return nullptr;
}

std::optional<uint16_t> SimulatedDrive::holdingAt(uint8_t node, uint16_t reg) const {
    const std::lock_guard lock(modelMutex_);
    for (const Other& o : others_)
        if (o.at.node == node) return o.model->registers().get(RegisterKind::Holding, reg);
    return std::nullopt;
}

// Moves whatever the master side holds into the receive buffer; returns the
// number of bytes read.
std::size_t SimulatedDrive::readPending() {
    std::size_t total = 0;
    uint8_t buffer[256];
    while (true) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        rx_.insert(rx_.end(), buffer, buffer + n);
        total += static_cast<std::size_t>(n);
    }
    if (total > 0) lastByte_ = Clock::now();
    return total;
}

// Waits until the deadline while reading what arrives; sets byteArrived when
// anything does. Returns false when stop() was called.
bool SimulatedDrive::waitUntil(Clock::time_point deadline, bool& byteArrived) {
    while (true) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        // ppoll, not poll: a character at 19200 baud lasts half a millisecond.
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                               static_cast<long>(ns % 1'000'000'000)};
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int n = ::ppoll(fds, 2, &timeout, nullptr);
        if (n < 0 && errno != EINTR) return true;
        if (fds[1].revents != 0) return false;
        if ((fds[0].revents & POLLIN) != 0 && readPending() > 0) byteArrived = true;
    }
}

// Returns false when stop() was called; a reply that cannot be written is lost.
bool SimulatedDrive::writeAll(std::span<const uint8_t> bytes) {
    const Clock::time_point deadline = Clock::now() + kWriteTimeout;
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return true;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        pollfd fds[2] = {{master_, POLLOUT, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, pollTimeoutMs(left)) > 0 && fds[1].revents != 0) return false;
    }
    return true;
}

// Drops the line as a drive whose cable is pulled: the application's port
// sees a hang-up.
void SimulatedDrive::hangUp() {
    ::close(master_);
    master_ = -1;
    if (slave_ >= 0) heldNumbers_.push_back(slave_);  // as in closePort
    slave_ = -1;
    serving_.store(false);
}

// The port disappears as an unplugged USB adapter does: once the last reply
// has been read (or could not be), the line hangs up, the device node goes
// and so does the link.
void SimulatedDrive::unplug() {
    const Clock::time_point drained = Clock::now() + kDrainLimit;
    const Clock::time_point earliest = Clock::now() + kDrainMinimum;
    while (Clock::now() < drained) {
        int pending = 0;
        if (Clock::now() >= earliest && (::ioctl(slave_, TIOCINQ, &pending) != 0 || pending == 0))
            break;
        std::this_thread::sleep_for(1ms);
    }
    unplugged_.store(true);
    closePort();
}

}  // namespace selvane::sim
