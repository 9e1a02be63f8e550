#include <dirent.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "pty_pair.h"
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

}  // namespace
}  // namespace selvane::serial
