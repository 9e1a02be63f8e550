// The simulated drive's boot loader on the line: entered on a write of the
// right code, at the boot loader's line only, answered at line speed, left
// after the end record with the image's version; and its options.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "firmware/image_builder.h"
#include "sim/options.h"
#include "sim/simulated_drive.h"

namespace selvane::sim {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Frames with their CRC-16/MODBUS (low byte first) computed apart from the
// code under test.
// Node 1, function 16, registers 256-257, "BOOT" and "BOOS".
const Bytes kWriteBoot = {0x01, 0x10, 0x01, 0x00, 0x00, 0x02, 0x04, 'B', 'O', 'O', 'T', 0xEE, 0x5F};
const Bytes kWriteBoos = {0x01, 0x10, 0x01, 0x00, 0x00, 0x02, 0x04, 'B', 'O', 'O', 'S', 0xAF, 0x9D};
// The echo of both writes.
const Bytes kWriteEcho = {0x01, 0x10, 0x01, 0x00, 0x00, 0x02, 0x40, 0x34};
// Read input register 16 (the software version in layout 1), and the reply
// for version 0x0106.
const Bytes kReadVersion = {0x01, 0x04, 0x00, 0x10, 0x00, 0x01, 0x30, 0x0F};
const Bytes kVersion16 = {0x01, 0x04, 0x02, 0x01, 0x06, 0x38, 0xA2};

// The application's end of the line: a raw port on the drive's path.
class Port {
public:
    explicit Port(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        EXPECT_GE(fd_, 0) << path;
    }
    ~Port() {
        if (fd_ >= 0) ::close(fd_);
    }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    void setLine(speed_t speed, bool odd) {
        termios t{};
        ASSERT_EQ(tcgetattr(fd_, &t), 0);
        cfmakeraw(&t);
        cfsetspeed(&t, speed);
        t.c_cflag |= CLOCAL | CREAD | PARENB;
        t.c_cflag = odd ? t.c_cflag | PARODD : t.c_cflag & ~tcflag_t{PARODD};
        tcsetattr(fd_, TCSANOW, &t);  // fails when only PARENB, which the pty drops, changed
    }
    // Sends the bytes and collects what comes back until `want` bytes came or
    // the time is up.
    Bytes exchange(const Bytes& bytes, std::size_t want, std::chrono::milliseconds limit = 500ms) {
        tcflush(fd_, TCIOFLUSH);
        EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        Bytes got;
        const auto deadline = Clock::now() + limit;
        while (got.size() < want && Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            uint8_t buffer[64];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

private:
    int fd_ = -1;
};

// A header record with "VER=1.6", one data record and the end record.
const Bytes kImage = firmware::buildImage({40, 40, "1.6", 0x08000000, false});

std::vector<Bytes> recordsOf(const Bytes& image) {
    std::vector<Bytes> out;
    for (std::size_t at = 0; at + 2 < image.size(); at += 3u + image[at + 2])
        out.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(at),
                         image.begin() + static_cast<std::ptrdiff_t>(at + 3 + image[at + 2]));
    return out;
}

TEST(SimBootLoader, TheRightCodeRestartsTheDriveIntoItsBootLoaderUntilTheEndRecord) {
    SimOptions o;  // layout 1, node 1, 9600 baud, even parity, version 0x0105, code BOOT
    SimulatedDrive drive(o);
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    Port port(drive.portPath());
    port.setLine(B9600, false);

    // Another code is stored like any write and changes nothing.
    EXPECT_EQ(port.exchange(kWriteBoos, kWriteEcho.size()), kWriteEcho);
    EXPECT_FALSE(drive.inBootLoader());
    EXPECT_EQ(drive.holding(257), 0x4F53);

    // The code is answered, then the drive runs its boot loader: no Modbus.
    EXPECT_EQ(port.exchange(kWriteBoot, kWriteEcho.size()), kWriteEcho);
    EXPECT_TRUE(drive.inBootLoader());
    EXPECT_EQ(port.exchange(kReadVersion, 1, 200ms), Bytes{});

    const std::vector<Bytes> records = recordsOf(kImage);
    ASSERT_EQ(records.size(), 3u);
    for (const Bytes& r : records) EXPECT_EQ(port.exchange(r, 1), Bytes{'$'});
    EXPECT_FALSE(drive.inBootLoader());
    EXPECT_EQ(drive.bootRecordsAccepted(), 3);
    EXPECT_EQ(port.exchange(kReadVersion, kVersion16.size()), kVersion16);
    EXPECT_EQ(drive.holding(256), 0);  // a restart clears the request
    EXPECT_EQ(drive.holding(257), 0);
}

TEST(SimBootLoader, ListensAt9600WithoutOddParityOnly) {
    struct Case {
        speed_t speed;
        bool odd;
        bool answered;
    };
    const Case cases[] = {
        {B9600, false, true},  // even (or none: a pseudo-terminal cannot tell)
        {B9600, true, false},
        {B19200, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + (c.odd ? " odd" : " not odd"));
        SimOptions o;
        o.bootFaults = bootFaultBit(BootFault::Stuck);
        SimulatedDrive drive(o);
        std::string error;
        ASSERT_TRUE(drive.start(&error)) << error;
        ASSERT_TRUE(drive.inBootLoader());
        Port port(drive.portPath());
        port.setLine(c.speed, c.odd);
        const std::vector<Bytes> records = recordsOf(kImage);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(port.exchange(records[1], 1, 200ms), c.answered ? Bytes{'$'} : Bytes{});
        EXPECT_EQ(drive.bootRecordsReceived(), c.answered ? 1 : 0);
    }
}

TEST(SimBootLoader, WithTheLineDelayARecordIsAnsweredAfterItsTimeOnTheLine) {
    SimOptions o;
    o.bootFaults = bootFaultBit(BootFault::Stuck);
    o.lineDelay = true;
    o.replyDelayMs = 0;
    SimulatedDrive drive(o);
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    Port port(drive.portPath());
    port.setLine(B9600, false);
    // 'S', '3', a count of 253, then 253 bytes of body: 256 on the line.
    Bytes record(256, 0x5A);
    record[0] = 'S';
    record[1] = '3';
    record[2] = 253;
    const auto sent = Clock::now();
    EXPECT_EQ(port.exchange(record, 1, 1000ms), Bytes{'$'});
    // 256 bytes of 11 bits at 9600 baud, and the answer's own byte: 294.5 ms.
    const auto took = Clock::now() - sent;
    EXPECT_GE(took, 294ms);
    EXPECT_LT(took, 400ms);
}

TEST(SimBootLoader, OptionsNameTheCodeAndTheBootFaults) {
    SimOptions o;
    std::string error;
    const char* good[] = {"selvane-sim",
                          "--boot-code",
                          "QWER",
                          "--fault",
                          "boot-reject,silent,boot-stuck",
                          "--write-image=/tmp/x.bin"};
    ASSERT_EQ(parseSimArguments(6, good, o, &error), ParseResult::Run) << error;
    EXPECT_EQ(o.bootCode, "QWER");
    EXPECT_EQ(o.writeImagePath, "/tmp/x.bin");
    EXPECT_EQ(o.faults, faultBit(Fault::Silent));
    EXPECT_EQ(o.bootFaults, bootFaultBit(BootFault::Reject) | bootFaultBit(BootFault::Stuck));

    for (const char* code : {"qwer", "QWE", "QWERT", "QW3R"}) {
        const char* bad[] = {"selvane-sim", "--boot-code", code};
        EXPECT_EQ(parseSimArguments(3, bad, o, &error), ParseResult::Error) << code;
    }
    const char* unknown[] = {"selvane-sim", "--fault", "boot-slow"};
    ASSERT_EQ(parseSimArguments(3, unknown, o, &error), ParseResult::Error);
    for (const char* name : {"hangup", "boot-silent-once", "boot-query", "boot-reject",
                             "boot-stuck", "boot-double", "boot-reject-end", "boot-no-restart",
                             "boot-late=MS", "boot-late-once=MS", "boot-unplug-after=N"})
        EXPECT_NE(error.find(name), std::string::npos) << error;

    // The boot faults that take a value.
    const char* valued[] = {"selvane-sim", "--fault",
                            "boot-late=260,boot-unplug-after=3,boot-double"};
    ASSERT_EQ(parseSimArguments(3, valued, o, &error), ParseResult::Run) << error;
    EXPECT_EQ(o.bootFaults, bootFaultBit(BootFault::Late) | bootFaultBit(BootFault::Double));
    EXPECT_EQ(o.bootLateMs, 260u);
    EXPECT_EQ(o.bootUnplugAfter, 3);
    const char* once[] = {"selvane-sim", "--fault", "boot-late-once=400"};
    ASSERT_EQ(parseSimArguments(3, once, o, &error), ParseResult::Run) << error;
    EXPECT_EQ(o.bootFaults, bootFaultBit(BootFault::LateOnce));
    EXPECT_EQ(o.bootLateMs, 400u);
    for (const char* bad :
         {"boot-late", "boot-late=5001", "boot-late=x", "boot-unplug-after=0", "boot-double=1"}) {
        const char* argv[] = {"selvane-sim", "--fault", bad};
        EXPECT_EQ(parseSimArguments(3, argv, o, &error), ParseResult::Error) << bad;
    }
}

}  // namespace
}  // namespace selvane::sim
