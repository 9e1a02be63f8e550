#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "pty_pair.h"
#include "serial/port_holders.h"
#include "serial/port_list.h"
#include "serial/posix_port_driver.h"
#include "serial/serial_link.h"

namespace selvane::serial {
namespace {

using testing::PtyPair;
constexpr int port = SerialLink::activePort;

int openDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d) != nullptr) ++n;
        ::closedir(d);
    }
    return n;
}

// A process of its own, named as asked, that runs `work` and keeps running
// until it is dropped; `work` reports one line back. With asNobody the child
// first becomes the unprivileged user nobody (the test must run as root).
class Child {
public:
    // `finish` runs in the child once the parent lets go, before it exits: a
    // child that holds a port closes it there as a program does on its way out.
    Child(const char* name, bool asNobody, const std::function<std::string()>& work,
          const std::function<void()>& finish = {}) {
        int toParent[2];
        int toChild[2];
        if (::pipe2(toParent, O_CLOEXEC) != 0 || ::pipe2(toChild, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only its own ends of the pipes: none of the test's terminals.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != toParent[1] && fd != toChild[0]) ::close(fd);
            ::prctl(PR_SET_NAME, name);
            if (asNobody &&
                (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            const std::string line = work() + "\n";
            (void)!::write(toParent[1], line.data(), line.size());
            char c;
            (void)!::read(toChild[0], &c, 1);  // until the parent lets go
            if (finish) finish();
            ::_exit(0);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        fromChild_ = toParent[0];
        release_ = toChild[1];
        char c;
        while (::read(fromChild_, &c, 1) == 1 && c != '\n') report_ += c;
    }
    ~Child() {
        if (release_ >= 0) ::close(release_);
        if (fromChild_ >= 0) ::close(fromChild_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int pid() const { return pid_; }
    const std::string& report() const { return report_; }

private:
    int pid_ = -1;
    int fromChild_ = -1;
    int release_ = -1;
    std::string report_;
};

// Opens the device as a terminal program would: no lock, no exclusive flag.
std::function<std::string()> plainOpen(const std::string& path) {
    return [path] {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        return fd >= 0 ? std::string("open") : std::string(std::strerror(errno));
    };
}

long elapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - since)
                                 .count());
}

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        link.record(port).name = pty.slavePath();
    }
    PtyPair pty;
    PosixPortDriver driver;
    SerialLink link{driver};
};

TEST_F(SerialPortTest, OpensOnceAndExclusively) {
    ASSERT_EQ(link.openPort(port), 0);
    EXPECT_EQ(link.record(port).isOpen, 1);
    EXPECT_EQ(link.record(port).devicePath, pty.slavePath());
    const Handle handle = link.record(port).handle;
    EXPECT_EQ(link.openPort(port), err::alreadyOpen);
    EXPECT_EQ(link.record(port).handle, handle);

    // Another program (another port table) cannot have it meanwhile...
    PosixPortDriver otherDriver;
    SerialLink other(otherDriver);
    other.record(port).name = pty.slavePath();
    EXPECT_EQ(other.openPort(port), err::openFailed);
    EXPECT_EQ(other.record(port).isOpen, 0);
    // ...but can once it is closed.
    EXPECT_EQ(link.closePort(port), 0);
    EXPECT_EQ(link.closePort(port), 0);  // closing a closed record
    EXPECT_EQ(other.openPort(port), 0);
}

TEST_F(SerialPortTest, FailedOpensLeaveTheRecordClosedAndLeakNothing) {
    const int before = openDescriptors();
    for (const char* name : {"ttyNoSuchPort99", "/dev/null"}) {  // absent; not a terminal
        link.record(port).name = name;
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(link.openPort(port), err::openFailed) << name;
            EXPECT_EQ(link.record(port).isOpen, 0);
        }
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(SerialPortTest, OpenFailuresSayWhyAndWhatToDo) {
    // Nothing of that name: the ports that do exist are listed.
    link.record(port).name = "ttyNoSuchPort99";
    EXPECT_EQ(link.openPort(port), err::openFailed);
    const OpenFailure& f = link.record(port).openFailure;
    EXPECT_EQ(f.reason, OpenReason::NoSuchDevice);
    EXPECT_EQ(f.text.rfind("no such device: /dev/ttyNoSuchPort99", 0), 0u) << f.text;
    for (const std::string& p : f.existingPorts) {
        struct stat st {};
        EXPECT_TRUE(::stat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) << p;
        EXPECT_NE(f.text.find(p), std::string::npos) << f.text;
    }

    link.record(port).name = "/dev/null";
    EXPECT_EQ(link.openPort(port), err::openFailed);
    EXPECT_EQ(link.record(port).openFailure.reason, OpenReason::NotASerialPort);
    EXPECT_EQ(link.record(port).openFailure.text, "/dev/null is not a serial port");

    // Another program has the port open, as a terminal program does: named.
    link.record(port).name = pty.slavePath();
    {
        const Child terminal("terminal", false, plainOpen(pty.slavePath()));
        ASSERT_EQ(terminal.report(), "open");
        EXPECT_EQ(link.openPort(port), err::openFailed);
        EXPECT_EQ(link.record(port).openFailure.reason, OpenReason::InUse);
        EXPECT_EQ(link.record(port).openFailure.holders,
                  (std::vector<PortHolder>{{terminal.pid(), "terminal"}}));
        EXPECT_EQ(link.record(port).openFailure.text,
                  pty.slavePath() + " is in use by another program: terminal (pid " +
                      std::to_string(terminal.pid()) + "). Close it and connect again");
    }
    // Another copy of this tool has it, exclusively: named too.
    {
        // Kept open while the child lives, closed as it ends: the exclusive
        // flag stays on the terminal until its holder closes it (the test's own
        // handle on the pseudo-terminal keeps it from being released with the
        // last open), and only root may open a terminal that has it set.
        PosixPortDriver d;  // used in the child only
        SerialLink l(d);
        const Child tool(
            "other-copy", false,
            [&] {
                l.record(port).name = pty.slavePath();
                const int32_t r = l.openPort(port);
                return std::to_string(r) +
                       (r == 0 ? std::string() : l.record(port).openFailure.text);
            },
            [&] { (void)l.closePort(port); });
        ASSERT_EQ(tool.report(), "0");
        EXPECT_EQ(link.openPort(port), err::openFailed);
        const OpenFailure& lock = link.record(port).openFailure;
        EXPECT_EQ(lock.reason, OpenReason::ExclusiveLock);
        EXPECT_EQ(lock.holders, (std::vector<PortHolder>{{tool.pid(), "other-copy"}}));
        EXPECT_NE(lock.text.find("for itself alone: other-copy (pid " + std::to_string(tool.pid())),
                  std::string::npos)
            << lock.text;
    }
    // Free again.
    EXPECT_EQ(link.openPort(port), 0);
    EXPECT_EQ(link.record(port).openFailure.reason, OpenReason::None);
}

// A real device of each ownership, opened by a user who may not: the advice
// names a group only where that group may read and write the port. As root
// the test sets the owner, group and bits of its pseudo-terminal and opens it
// as nobody (no groups); as a normal user it can only take the rights from
// its own pseudo-terminal.
TEST_F(SerialPortTest, PermissionDeniedSaysWhoMayOpenThePortAndHowToBecomeOne) {
    const std::string path = pty.slavePath();
    const auto attempt = [&] {
        PosixPortDriver d;
        SerialLink l(d);
        l.record(port).name = path;
        const int32_t r = l.openPort(port);
        const OpenFailure& f = l.record(port).openFailure;
        return std::to_string(r) + "|" + std::to_string(static_cast<int>(f.reason)) + "|" + f.text;
    };
    const std::string prefix = "2|" +
                               std::to_string(static_cast<int>(OpenReason::PermissionDenied)) +
                               "|permission denied: this user may not open " + path + ". ";
    struct Case {
        const char* what;
        const char* group;  // nullptr: root's group
        mode_t mode;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    const auto found = [](const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    };
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);  // even its owner may not open it
        const std::string report = attempt();
        ASSERT_EQ(report.rfind(prefix, 0), 0u) << report;
        EXPECT_TRUE(found(report,
                          "Its owner is this user, but the owner may not read and write "
                          "it (mode 0000): give that back with 'chmod u+rw " +
                              path + "'"))
            << report;
        EXPECT_FALSE(found(report, "usermod")) << report;
        return;
    }
    const group* dialout = ::getgrnam("dialout");
    if (dialout == nullptr) GTEST_SKIP() << "no dialout group on this machine";
    const Case cases[] = {
        {"the port's group may read and write it",
         "dialout",
         0660,
         {"Its group 'dialout' may read and write it: join that group with 'sudo usermod -aG "
          "dialout $USER', then log out and in again"},
         {}},
        {"the port's group may not open it",
         "dialout",
         0600,
         {"Only its owner 'root' may read and write it (owner 'root', group 'dialout', mode 0600)",
          "udev rule", "GROUP=\"dialout\", MODE=\"0660\""},
         {"usermod"}},
        {"only its owner root may",
         nullptr,
         0600,
         {"Only its owner 'root' may read and write it (owner 'root', group 'root', mode 0600)",
          "udev rule"},
         {"usermod", "join that group"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chown(path.c_str(), 0, c.group != nullptr ? dialout->gr_gid : 0), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const std::string report = Child("user", true, attempt).report();
        ASSERT_EQ(report.rfind(prefix, 0), 0u) << report;
        for (const std::string& part : c.says) EXPECT_TRUE(found(report, part)) << report;
        for (const std::string& part : c.never) EXPECT_FALSE(found(report, part)) << report;
    }
}

TEST_F(SerialPortTest, ExclusiveAsAnUnprivilegedOpenerSeesIt) {
    ASSERT_EQ(link.openPort(port), 0);
    // The terminal's exclusive flag is set...
    const int probe = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (probe >= 0) {  // root may open it all the same
        int exclusive = 0;
        ASSERT_EQ(::ioctl(probe, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
        ::close(probe);
    } else {
        EXPECT_EQ(errno, EBUSY);
    }
    // ...so an ordinary user's program is refused, and let in once it is closed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0666), 0);
    EXPECT_EQ(Child("user", true, plainOpen(pty.slavePath())).report(), std::strerror(EBUSY));
    EXPECT_EQ(link.closePort(port), 0);
    EXPECT_EQ(Child("user", true, plainOpen(pty.slavePath())).report(), "open");
}

// A driver whose line set-up or close fails on a real device.
class FaultyDriver : public PosixPortDriver {
public:
    bool failLineSetup = false;
    bool failClose = false;
    bool setLineState(Handle h, const LineSettings& s) override {
        return !failLineSetup && PosixPortDriver::setLineState(h, s);
    }
    bool close(Handle h) override { return PosixPortDriver::close(h) && !failClose; }
};

TEST_F(SerialPortTest, FailuresAfterTheDeviceWasOpenedReleaseIt) {
    FaultyDriver faulty;
    SerialLink failing(faulty);
    failing.record(port).name = pty.slavePath();
    const int before = openDescriptors();
    faulty.failLineSetup = true;
    EXPECT_EQ(failing.openPort(port), err::openFailed);
    EXPECT_EQ(failing.record(port).openFailure.reason, OpenReason::LineSetupFailed);
    EXPECT_EQ(failing.record(port).isOpen, 0);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(link.openPort(port), 0) << "the lock outlived the failed open";
    EXPECT_EQ(link.closePort(port), 0);

    // A close that reports an error still closes the record.
    faulty.failLineSetup = false;
    faulty.failClose = true;
    ASSERT_EQ(failing.openPort(port), 0);
    EXPECT_EQ(failing.closePort(port), err::closeFailed);
    EXPECT_EQ(failing.record(port).isOpen, 0);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(failing.closePort(port), 0);
    EXPECT_EQ(link.openPort(port), 0);
}

TEST_F(SerialPortTest, RawWriteThatTimesOutPartWayFails) {
    ASSERT_EQ(link.openPort(port), 0);
    // Nobody reads the other end: the terminal takes a few kilobytes, then
    // the write gives up after its time-out (shortened here from n + 250 ms).
    PortRecord& r = link.record(port);
    ASSERT_TRUE(driver.setTimeouts(r.handle, {15, 1, 250, 0, 50}));
    const std::vector<uint8_t> block(256 * 1024, 0x55);
    EXPECT_EQ(link.writeRaw(static_cast<uint32_t>(block.size()), block.data(), port),
              0x1000000 + 1);  // failed; the receive queue purged
    EXPECT_GT(r.bytesWritten, 0u);
    EXPECT_LT(r.bytesWritten, block.size());
}

TEST(DevicePath, BareNamesLiveUnderDevAndPathsStayAsTheyAre) {
    EXPECT_EQ(devicePathFor("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(devicePathFor("/tmp/selvane-port"), "/tmp/selvane-port");
    const std::string longName = "ttyACM" + std::string(200, '9');
    EXPECT_EQ(devicePathFor(longName), "/dev/" + longName);
    PosixPortDriver driver;
    SerialLink link(driver);
    link.record(port).name = longName;
    EXPECT_EQ(link.openPort(port), err::openFailed);
    EXPECT_EQ(link.record(port).devicePath, "/dev/" + longName);
}

TEST_F(SerialPortTest, LineIsRawWithTheChosenFraming) {
    ASSERT_EQ(link.openPort(port), 0);
    EXPECT_EQ(link.setBaudRate(19200, port), 0);
    EXPECT_EQ(link.setByteSize(8, port), 0);
    EXPECT_EQ(link.setStopBits(0, port), 0);
    EXPECT_EQ(link.setParity(Parity::Odd, port), 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(link.record(port).handle, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_NE(t.c_cflag & PARODD, 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // An unsupported speed fails both steps' second half.
    EXPECT_EQ(link.setBaudRate(12345, port), err::setLineState | err::setBaudRate);
}

// A driver whose every call fails, to see how a setter adds up its codes.
class FailingDriver : public PosixPortDriver {
public:
    bool getLineState(Handle, LineSettings&) override { return false; }
    bool setLineState(Handle, const LineSettings&) override { return false; }
};

TEST(SerialSetters, BothStepsFailingGiveAllThreeBits) {
    FailingDriver driver;
    SerialLink link(driver);
    EXPECT_EQ(link.setParity(Parity::Even, port), 0x1060);
    EXPECT_EQ(link.record(port).lineSettings.parity, Parity::Even);  // the value it tried
    EXPECT_EQ(link.setBaudRate(9600, port), 0x160);
    EXPECT_EQ(link.setByteSize(8, port), 0x860);
    EXPECT_EQ(link.setStopBits(0, port), 0x2060);
}

TEST_F(SerialPortTest, HandshakeBytes) {
    ASSERT_EQ(link.openPort(port), 0);
    struct Case {
        std::vector<uint8_t> sent;
        int32_t result;
    };
    const Case cases[] = {
        {{'$'}, 0},
        {{'?', 'x'}, 0},
        {{'?', '$'}, 0},
        {{'A'}, err::handshakeWrongByte},
    };
    for (const Case& c : cases) {
        pty.send(c.sent);
        EXPECT_EQ(link.readHandshake(port), c.result) << c.sent[0];
    }
}

TEST_F(SerialPortTest, SilentHandshakeGivesUpAfterTheReadTimeout) {
    ASSERT_EQ(link.openPort(port), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.readHandshake(port), err::handshakeTimeout);
    const long ms = elapsedMs(start);
    EXPECT_GE(ms, 245);
    EXPECT_LT(ms, 600);
}

TEST_F(SerialPortTest, PeerHangingUpEndsAReadAtOnce) {
    ASSERT_EQ(link.openPort(port), 0);
    std::thread hangup([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pty.closeMaster();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.readHandshake(port), err::handshakeReadFailed);
    hangup.join();
    EXPECT_LT(elapsedMs(start), 200);
    // Every later read and write fails at once too: no hang, no busy wait.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(link.readHandshake(port), err::handshakeReadFailed);
    const uint8_t frame[] = {1, 2, 3};
    EXPECT_NE(link.writeRaw(3, frame, port), 0);
    EXPECT_LT(elapsedMs(again), 100);
    EXPECT_EQ(link.closePort(port), 0);
}

// A quiet line, even with bytes waiting, is not gone; a line whose far end
// hung up is, and only that tells the polling to open the device anew.
TEST_F(SerialPortTest, LineGoneOnlyAfterTheFarEndHungUp) {
    EXPECT_FALSE(link.lineGone(port));  // not open
    ASSERT_EQ(link.openPort(port), 0);
    EXPECT_FALSE(link.lineGone(port));
    pty.send({0x01, 0x02});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(link.lineGone(port));
    pty.closeMaster();
    EXPECT_TRUE(link.lineGone(port));
    EXPECT_EQ(link.closePort(port), 0);
    EXPECT_FALSE(link.lineGone(port));
}

TEST_F(SerialPortTest, RawWriteArrivesWhole) {
    ASSERT_EQ(link.openPort(port), 0);
    const std::vector<uint8_t> block = {'S', '1', 3, 0xAA, 0x55, 0x00};
    EXPECT_EQ(link.writeRaw(static_cast<uint32_t>(block.size()), block.data(), port), 0);
    EXPECT_EQ(link.record(port).bytesWritten, block.size());
    EXPECT_EQ(pty.receive(block.size()), block);
}

TEST(LinkFlags, HoldPollingWaitsForTheRunningTick) {
    LinkFlags flags;
    flags.pollTickActive = 1;
    std::thread tick([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flags.pollTickActive = 0;
    });
    flags.holdPolling(true);
    EXPECT_EQ(flags.pollTickActive.load(), 0);
    EXPECT_EQ(flags.pollingHeld.load(), 1);
    tick.join();
    flags.holdPolling(false);
    EXPECT_EQ(flags.pollingHeld.load(), 0);
}

TEST(LinkFlags, WaiterOnTheInterfaceThreadKeepsProcessingEvents) {
    LinkFlags flags;
    int processed = 0;
    flags.setInterfaceThread(std::this_thread::get_id(), [&] { ++processed; });
    std::atomic<bool> taken{false};
    std::thread holder([&] {
        LinkGuard held = flags.acquire();
        taken = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    while (!taken) std::this_thread::yield();
    {
        LinkGuard mine = flags.acquire();  // waits for the holder, processing events meanwhile
        EXPECT_TRUE(mine);
        EXPECT_GT(processed, 0);
        EXPECT_FALSE(flags.tryAcquire());
    }
    holder.join();
    EXPECT_TRUE(flags.tryAcquire());
}

TEST(LinkFlags, NoEventsAreProcessedWhileTheLinkIsHeldAndNoThreadWaitsForItself) {
    LinkFlags flags;
    int processed = 0;
    flags.setInterfaceThread(std::this_thread::get_id(), [&] { ++processed; });
    LinkGuard outer = flags.acquire();
    ASSERT_TRUE(outer);
    EXPECT_TRUE(flags.heldByThisThread());
    flags.waitStep();
    EXPECT_EQ(processed, 0);
    // A handler lower on this thread's stack holds the link: asking again gives
    // up at once instead of waiting for a release that can never come.
    const LinkGuard inner = flags.acquire();
    EXPECT_FALSE(inner);
    EXPECT_EQ(flags.linkBusy.load(), 1);
    outer.release();
    EXPECT_EQ(flags.linkBusy.load(), 0);
    EXPECT_FALSE(flags.heldByThisThread());
}

TEST(LinkFlags, GuardsReleaseOnEveryPathAndMoveOwnership) {
    LinkFlags flags;
    auto leaveEarly = [&](bool early) {
        LinkGuard held = flags.acquire();
        if (early) throw std::runtime_error("a failure half-way");
        return 0;
    };
    EXPECT_THROW(leaveEarly(true), std::runtime_error);
    EXPECT_EQ(flags.linkBusy.load(), 0);
    LinkGuard first = flags.acquire();
    LinkGuard second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(flags.linkBusy.load(), 1);
    second = LinkGuard{};
    EXPECT_EQ(flags.linkBusy.load(), 0);
}

TEST(LinkFlags, ShuttingDownEndsAWaitAndRefusesLaterHolders) {
    LinkFlags flags;
    std::atomic<bool> taken{false};
    std::atomic<bool> done{false};
    std::thread holder([&] {
        LinkGuard held = flags.acquire();
        taken = true;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!taken) std::this_thread::yield();
    std::thread waiter([&] {
        const LinkGuard g = flags.acquire();  // would wait for as long as the holder keeps it
        EXPECT_FALSE(g);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    flags.shutDown();
    waiter.join();
    done = true;
    holder.join();
    EXPECT_FALSE(flags.acquire());
    EXPECT_FALSE(flags.tryAcquire());
}

// The stable names of USB adapters: each link in the folder that leads to a
// device is offered after that device's port, with its description; a link
// whose device is gone is left out, and a missing folder gives none.
TEST(PortList, StableNamesFollowTheirDevices) {
    char base[] = "/tmp/selvane-by-id-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string dir = base;
    const std::string byId = dir + "/by-id";
    ASSERT_EQ(mkdir(byId.c_str(), 0700), 0);
    const std::string device = dir + "/ttyUSB0";
    ::close(::open(device.c_str(), O_CREAT | O_WRONLY, 0600));
    const std::string link = byId + "/usb-FTDI_FT232R_USB_UART_A10K3ABC-if00-port0";
    ASSERT_EQ(symlink("../ttyUSB0", link.c_str()), 0);
    ASSERT_EQ(symlink("../ttyUSB7", (byId + "/usb-gone-if00").c_str()), 0);

    const std::vector<DeviceLink> links = listDeviceLinks(byId);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].link, link);
    EXPECT_EQ(links[0].device, device);
    EXPECT_TRUE(listDeviceLinks(dir + "/absent").empty());

    const std::vector<PortInfo> ports = {{"ttyS0", "/dev/ttyS0", "", ""},
                                         {"ttyUSB0", device, "FT232R USB UART", "A10K3ABC"}};
    EXPECT_EQ(
        withStableNames(ports, links),
        (std::vector<PortInfo>{ports[0], ports[1], {link, device, "FT232R USB UART", "A10K3ABC"}}));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace selvane::serial
