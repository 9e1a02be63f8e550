// The simulated drive: its register layouts, its answers on a real
// pseudo-terminal, its faults, its options and its program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "modbus/crc16.h"
#include "sim/drive_model.h"
#include "sim/options.h"
#include "sim/rtu_slave.h"
#include "sim/simulated_drive.h"

extern char** environ;

namespace selvane::sim {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

Bytes withCrc(Bytes frame) {
    const uint16_t crc = modbus::crc16Modbus(frame.data(), static_cast<int32_t>(frame.size()));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

bool crcOk(const Bytes& frame) {
    return frame.size() >= 4 && withCrc(Bytes(frame.begin(), frame.end() - 2)) == frame;
}

// Polls a condition until it holds or the deadline passes.
bool eventually(const std::function<bool()>& condition, Millis timeout = 2000ms) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Read input register 17 of node 1, and the drive's answer in profile 1: the
// identification word 0x3032. CRCs computed independently of the code under test.
const Bytes kReadIdWord = {0x01, 0x04, 0x00, 0x11, 0x00, 0x01, 0x61, 0xCF};
const Bytes kIdWordReply = {0x01, 0x04, 0x02, 0x30, 0x32, 0x2C, 0xE5};

struct Arrival {
    Bytes bytes;
    std::vector<Millis> at;  // per byte, time since the request was sent
    bool hungUp = false;     // the read reported end of file or an error
};

// The application's side of the line: a raw termios port on the slave path.
class LinePort {
public:
    explicit LinePort(const std::string& path, speed_t speed = B9600, bool odd = false) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        EXPECT_GE(fd_, 0) << path;
        configure(speed, odd);
    }
    ~LinePort() {
        if (fd_ >= 0) ::close(fd_);
    }
    LinePort(const LinePort&) = delete;
    LinePort& operator=(const LinePort&) = delete;

    void configure(speed_t speed, bool odd) {
        termios t{};
        ASSERT_EQ(tcgetattr(fd_, &t), 0);
        cfmakeraw(&t);
        cfsetspeed(&t, speed);
        t.c_cflag |= CLOCAL | CREAD | PARENB;
        if (odd) {
            t.c_cflag |= PARODD;
        } else {
            t.c_cflag &= ~tcflag_t{PARODD};
        }
        // A pseudo-terminal clears PARENB, and glibc's tcsetattr then fails
        // with EINVAL when that was the only change (the port reopened with
        // the same settings). The settings that matter are checked instead.
        tcsetattr(fd_, TCSANOW, &t);
        termios now{};
        ASSERT_EQ(tcgetattr(fd_, &now), 0);
        ASSERT_EQ(cfgetospeed(&now), speed);
        ASSERT_EQ((now.c_cflag & PARODD) != 0, odd);
    }

    // Purging first, as the master does, drops what is left of an earlier
    // reply; it would also drop a request the drive has not read yet.
    void send(const Bytes& frame, bool purge = true) {
        if (purge) tcflush(fd_, TCIOFLUSH);
        sentAt_ = Clock::now();
        ASSERT_EQ(::write(fd_, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    }

    // Collects reply bytes until `count` arrived, the line hung up, or the
    // timeout passed.
    Arrival receive(std::size_t count, Millis timeout = 1000ms) {
        Arrival a;
        const auto deadline = Clock::now() + timeout;
        while (a.bytes.size() < count) {
            const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
            if (left.count() <= 0) break;
            pollfd p = {fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
            uint8_t buffer[64];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                if (n < 0 && errno == EAGAIN) continue;
                a.hungUp = true;
                break;
            }
            const auto at = std::chrono::duration_cast<Millis>(Clock::now() - sentAt_);
            for (ssize_t i = 0; i < n; ++i) {
                a.bytes.push_back(buffer[i]);
                a.at.push_back(at);
            }
        }
        return a;
    }

    // True when nothing arrives within a short window (after the drive has
    // already shown, through its counters, that it has dealt with the request).
    bool quiet() { return receive(1, 50ms).bytes.empty(); }

private:
    int fd_ = -1;
    Clock::time_point sentAt_;
};

std::vector<uint16_t> wordsOf(const Bytes& reply) {
    std::vector<uint16_t> words;
    for (std::size_t i = 3; i + 3 < reply.size(); i += 2) {
        words.push_back(static_cast<uint16_t>(reply[i] << 8 | reply[i + 1]));
    }
    return words;
}

Bytes readRequest(uint8_t function, uint16_t first, uint16_t count) {
    return withCrc({0x01, function, static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first),
                    static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
}

// ---------------------------------------------------------------------------
// Register layouts, without the line.

TEST(SimRegisters, EachProfileHoldsItsLayoutWithFactoryIdentification) {
    struct Case {
        int profile;
        uint8_t function;
        uint16_t first;
        uint16_t count;
        std::vector<uint16_t> words;  // expected values; empty: exception 2
    };
    const std::vector<uint16_t> absent;
    const Case cases[] = {
        // Identification: input 17 / 16 in profile 1, 15 / 14 in profile 0.
        {1, 4, 17, 1, {0x3032}},
        {1, 4, 16, 1, {0x0105}},
        {1, 4, 18, 1, absent},
        {0, 4, 15, 1, {0x0102}},
        {0, 4, 14, 1, {0x0105}},
        {0, 4, 16, 1, absent},
        // Gear ratio: holding 24 in profile 0 only.
        {0, 3, 24, 1, {47}},
        {1, 3, 24, 1, absent},
        // Holding ranges: 0..20 (profile 1) / 0..25 (profile 0), 41..44, 256..257.
        {1, 3, 0, 1, {1024}},
        {1, 3, 3, 2, {0, 2000}},  // maxFollErr is 32-bit in profile 1 ...
        {0, 3, 3, 1, {2000}},     // ... and 16-bit in profile 0
        {1, 3, 20, 1, {100}},
        {1, 3, 21, 1, absent},
        {1, 3, 19, 3, absent},  // one absent register spoils the request
        {0, 3, 25, 1, {100}},
        {0, 3, 26, 1, absent},
        {1, 3, 40, 1, absent},
        // The control word (42) as the drive starts: not stopping, no emergency.
        {0, 3, 41, 4, {0, 0x0084, 0, 0}},
        {1, 3, 45, 1, absent},
        {1, 3, 256, 2, {0, 0}},
        {0, 3, 257, 2, absent},
        {1, 4, 0, 19, absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("profile " + std::to_string(c.profile) + " function " +
                     std::to_string(c.function) + " at " + std::to_string(c.first) + " count " +
                     std::to_string(c.count));
        SimOptions options;
        options.profile = c.profile;
        DriveModel model(options);
        const Bytes reply = replyTo(model, readRequest(c.function, c.first, c.count), 0);
        ASSERT_TRUE(crcOk(reply));
        if (c.words.empty()) {
            EXPECT_EQ(reply, withCrc({0x01, static_cast<uint8_t>(c.function | 0x80), 0x02}));
        } else {
            ASSERT_EQ(reply.size(), 5 + 2 * std::size_t{c.count});
            EXPECT_EQ(reply[2], 2 * c.count);
            EXPECT_EQ(wordsOf(reply), c.words);
        }
    }
}

TEST(SimRegisters, IdentificationAndGearRatioComeFromTheOptions) {
    SimOptions options;
    options.profile = 0;
    options.idWord = 0x1283;
    options.swVersion = 0x0210;
    options.gearRatio = 32;
    DriveModel model(options);
    EXPECT_EQ(model.registers().get(RegisterKind::Input, 15), 0x1283);
    EXPECT_EQ(model.registers().get(RegisterKind::Input, 14), 0x0210);
    EXPECT_EQ(model.registers().get(RegisterKind::Holding, 24), 32);
}

TEST(SimRegisters, RejectedWritesStoreNothing) {
    SimOptions options;  // profile 1
    DriveModel model(options);
    const auto reg20 = [&] { return model.registers().get(RegisterKind::Holding, 20); };
    const uint16_t before = *reg20();
    struct Case {
        const char* what;
        Bytes request;
        uint8_t exception;
    };
    const Case cases[] = {
        {"function 16 across the end of the range",
         withCrc({0x01, 0x10, 0x00, 0x14, 0x00, 0x02, 0x04, 0x12, 0x34, 0x56, 0x78}), 2},
        {"function 16 byte count not twice the count",
         withCrc({0x01, 0x10, 0x00, 0x14, 0x00, 0x01, 0x04, 0x12, 0x34, 0x56, 0x78}), 3},
        {"function 6 to an absent register", withCrc({0x01, 0x06, 0x00, 0x15, 0x12, 0x34}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes reply = replyTo(model, c.request, 0);
        EXPECT_EQ(reply, withCrc({0x01, static_cast<uint8_t>(c.request[1] | 0x80), c.exception}));
        EXPECT_EQ(reg20(), before);
    }
    // Under the exception fault a valid write is answered with exception 4
    // and not carried out either.
    const Bytes write20 = withCrc({0x01, 0x06, 0x00, 0x14, 0x12, 0x34});
    EXPECT_EQ(replyTo(model, write20, faultBit(Fault::Exception)), withCrc({0x01, 0x86, 0x04}));
    EXPECT_EQ(reg20(), before);
    EXPECT_EQ(replyTo(model, write20, 0), write20);
    EXPECT_EQ(reg20(), 0x1234);
}

// ---------------------------------------------------------------------------
// On the line.

TEST(SimWire, ReadsTheIdentificationWordWithACorrectCrc) {
    SimulatedDrive drive({});
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    EXPECT_EQ(drive.portPath().rfind("/dev/pts/", 0), 0u) << drive.portPath();
    LinePort port(drive.portPath());
    port.send(kReadIdWord);
    EXPECT_EQ(port.receive(7).bytes, kIdWordReply);
    EXPECT_EQ(drive.requestsAnswered(), 1);
}

TEST(SimWire, WriteMultipleThenReadBack) {
    SimulatedDrive drive({});
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    LinePort port(drive.portPath());

    // target (43..44) = 523263 = 0x0007FBFF, high word first.
    port.send({0x01, 0x10, 0x00, 0x2B, 0x00, 0x02, 0x04, 0x00, 0x07, 0xFB, 0xFF, 0x02, 0xB5});
    EXPECT_EQ(port.receive(8).bytes, Bytes({0x01, 0x10, 0x00, 0x2B, 0x00, 0x02, 0x31, 0xC0}));
    EXPECT_EQ(drive.holding(43), 0x0007);
    EXPECT_EQ(drive.holding(44), 0xFBFF);
    port.send({0x01, 0x03, 0x00, 0x2B, 0x00, 0x02, 0xB4, 0x03});
    EXPECT_EQ(port.receive(9).bytes, Bytes({0x01, 0x03, 0x04, 0x00, 0x07, 0xFB, 0xFF, 0x48, 0x82}));

    // Function 6 echoes and stores; a value set from outside reads back.
    const Bytes write0 = withCrc({0x01, 0x06, 0x00, 0x00, 0x10, 0x00});
    port.send(write0);
    EXPECT_EQ(port.receive(8).bytes, write0);
    EXPECT_EQ(drive.holding(0), 0x1000);
    ASSERT_TRUE(drive.setInput(2, 0xABCD));
    port.send(readRequest(4, 2, 1));
    EXPECT_EQ(wordsOf(port.receive(7).bytes), std::vector<uint16_t>{0xABCD});
}

TEST(SimWire, ExceptionReplies) {
    SimulatedDrive drive({});
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    LinePort port(drive.portPath());
    struct Case {
        const char* what;
        Bytes request;
        Bytes reply;
    };
    const Case cases[] = {
        {"input 18 is absent in profile 1",
         {0x01, 0x04, 0x00, 0x12, 0x00, 0x01, 0x91, 0xCF},
         {0x01, 0x84, 0x02, 0xC2, 0xC1}},
        // Function 5 has no known length: the frame ends with line silence.
        {"unknown function",
         {0x01, 0x05, 0x00, 0x00, 0xFF, 0x00, 0x8C, 0x3A},
         {0x01, 0x85, 0x01, 0x83, 0x50}},
        // The frame length follows the byte count (2), not the register count (2).
        {"function 16 byte count mismatch",
         withCrc({0x01, 0x10, 0x00, 0x2B, 0x00, 0x02, 0x02, 0x00, 0x07}),
         withCrc({0x01, 0x90, 0x03})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        port.send(c.request);
        EXPECT_EQ(port.receive(c.reply.size()).bytes, c.reply);
    }
}

TEST(SimWire, DropsBadCrcAndOtherNodesThenAnswersTheNextRequest) {
    SimulatedDrive drive({});
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    LinePort port(drive.portPath());

    Bytes corrupt = kReadIdWord;
    corrupt[7] ^= 0x01;
    port.send(corrupt);
    ASSERT_TRUE(eventually([&] { return drive.badCrcFrames() == 1; }));
    EXPECT_TRUE(port.quiet());

    port.send(withCrc({0x02, 0x10, 0x00, 0x2B, 0x00, 0x02, 0x04, 0x00, 0x07, 0xFB, 0xFF}));
    ASSERT_TRUE(eventually([&] { return drive.framesIgnored() == 1; }));
    EXPECT_TRUE(port.quiet());
    EXPECT_EQ(drive.holding(43), 0);

    port.send(kReadIdWord);
    EXPECT_EQ(port.receive(7).bytes, kIdWordReply);
    EXPECT_EQ(drive.requestsAnswered(), 1);
}

TEST(SimWire, AnswersOnlyAtItsSpeedAndParityClass) {
    struct Case {
        uint32_t baud;
        Parity parity;
        speed_t portSpeed;
        bool portOdd;
        bool answers;
    };
    const Case cases[] = {
        {9600, Parity::Even, B9600, false, true},   {9600, Parity::Even, B19200, false, false},
        {19200, Parity::Even, B19200, false, true}, {19200, Parity::Even, B9600, false, false},
        {9600, Parity::Even, B9600, true, false},   {9600, Parity::None, B9600, false, true},
        {9600, Parity::None, B9600, true, false},   {9600, Parity::Odd, B9600, true, true},
        {9600, Parity::Odd, B9600, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("drive " + std::to_string(c.baud) + " parity " +
                     std::to_string(static_cast<int>(c.parity)) + ", port speed " +
                     std::to_string(c.portSpeed) + (c.portOdd ? " odd" : " not odd"));
        SimOptions options;
        options.baud = c.baud;
        options.parity = c.parity;
        SimulatedDrive drive(options);
        std::string error;
        ASSERT_TRUE(drive.start(&error)) << error;
        LinePort port(drive.portPath(), c.portSpeed, c.portOdd);
        port.send(kReadIdWord);
        if (c.answers) {
            EXPECT_EQ(port.receive(7).bytes, kIdWordReply);
        } else {
            ASSERT_TRUE(eventually([&] { return drive.framesIgnored() == 1; }));
            EXPECT_TRUE(port.quiet());
            EXPECT_EQ(drive.requestsAnswered(), 0);
        }
    }
}

TEST(SimWire, OverlapCountsOnlyRequestsSentBeforeTheReplyIsComplete) {
    SimOptions options;
    options.replyDelayMs = 40;
    SimulatedDrive drive(options);
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    LinePort port(drive.portPath());
    Bytes twoReplies = kIdWordReply;
    twoReplies.insert(twoReplies.end(), kIdWordReply.begin(), kIdWordReply.end());

    // A master that waits for each reply.
    for (int i = 0; i < 3; ++i) {
        port.send(kReadIdWord);
        ASSERT_EQ(port.receive(7).bytes, kIdWordReply);
    }
    EXPECT_EQ(drive.overlaps(), 0);

    // Two requests written back to back: the second is there before the
    // first is answered. Both are answered, in turn.
    port.send(kReadIdWord);
    port.send(kReadIdWord, false);
    EXPECT_EQ(port.receive(14).bytes, twoReplies);
    ASSERT_TRUE(eventually([&] { return drive.requestsAnswered() == 5; }));
    EXPECT_EQ(drive.overlaps(), 1);

    // A request sent when only the first piece of a split reply has arrived
    // reaches the drive while it is still writing.
    drive.setFaults(faultBit(Fault::Split));
    port.send(kReadIdWord);
    Bytes received = port.receive(1).bytes;
    ASSERT_FALSE(received.empty());
    ASSERT_LT(received.size(), kIdWordReply.size());
    port.send(kReadIdWord, false);
    const Bytes rest = port.receive(twoReplies.size() - received.size()).bytes;
    received.insert(received.end(), rest.begin(), rest.end());
    EXPECT_EQ(received, twoReplies);
    ASSERT_TRUE(eventually([&] { return drive.requestsAnswered() == 7; }));
    EXPECT_EQ(drive.overlaps(), 2);
}

// ---------------------------------------------------------------------------
// Faults.

TEST(SimFaults, EachFaultShowsInTheReplyBytesAndTiming) {
    const Bytes body(kIdWordReply.begin(), kIdWordReply.end() - 2);
    const auto bodyOf = [](const Bytes& b) {
        return Bytes(b.begin(), b.begin() + std::min<std::ptrdiff_t>(5, std::ssize(b)));
    };
    struct Case {
        const char* name;
        uint16_t faults;
        std::size_t length;  // bytes to wait for; 0: no reply
        std::function<void(const Arrival&)> check;
    };
    const Case cases[] = {
        {"none", 0, 7,
         [&](const Arrival& a) {
             ASSERT_EQ(a.bytes, kIdWordReply);
             EXPECT_LT(a.at.back(), 100ms);
         }},
        {"silent", faultBit(Fault::Silent), 0, nullptr},
        {"wrong-address", faultBit(Fault::WrongAddress), 7,
         [&](const Arrival& a) {
             EXPECT_EQ(a.bytes, Bytes({0x02, 0x04, 0x02, 0x30, 0x32, 0x68, 0xE5}));
         }},
        {"bad-crc-low", faultBit(Fault::BadCrcLow), 7,
         [&](const Arrival& a) {
             ASSERT_EQ(a.bytes.size(), 7u);
             EXPECT_EQ(bodyOf(a.bytes), body);
             EXPECT_NE(a.bytes[5], kIdWordReply[5]);
             EXPECT_EQ(a.bytes[6], kIdWordReply[6]);
         }},
        {"bad-crc-both", faultBit(Fault::BadCrcBoth), 7,
         [&](const Arrival& a) {
             ASSERT_EQ(a.bytes.size(), 7u);
             EXPECT_EQ(bodyOf(a.bytes), body);
             EXPECT_NE(a.bytes[5], kIdWordReply[5]);
             EXPECT_NE(a.bytes[6], kIdWordReply[6]);
         }},
        {"extra-byte", faultBit(Fault::ExtraByte), 8,
         [&](const Arrival& a) {
             ASSERT_EQ(a.bytes.size(), 8u);
             EXPECT_EQ(Bytes(a.bytes.begin(), a.bytes.begin() + 7), kIdWordReply);
         }},
        {"exception", faultBit(Fault::Exception), 5,
         [&](const Arrival& a) {
             EXPECT_EQ(a.bytes, Bytes({0x01, 0x84, 0x04, 0x42, 0xC3}));
         }},
        {"split", faultBit(Fault::Split), 7,
         [&](const Arrival& a) {
             ASSERT_EQ(a.bytes, kIdWordReply);
             EXPECT_GE(a.at.back() - a.at.front(), 20ms) << "the pieces came together";
             EXPECT_LT(a.at.back(), 100ms) << "the last piece missed the reply window";
         }},
        {"late", faultBit(Fault::Late), 7,
         [&](const Arrival& a) {
             ASSERT_EQ(a.bytes, kIdWordReply);
             EXPECT_GE(a.at.front(), 120ms);
         }},
    };
    SimulatedDrive drive({});
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    LinePort port(drive.portPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive.setFaults(c.faults);
        const int ignoredBefore = drive.framesIgnored();
        port.send(kReadIdWord);
        if (c.length == 0) {
            ASSERT_TRUE(eventually([&] { return drive.framesIgnored() == ignoredBefore + 1; }));
            EXPECT_TRUE(port.quiet());
        } else {
            c.check(port.receive(c.length));
        }
    }
}

TEST(SimFaults, HangupDropsTheLineAtTheNextRequest) {
    SimOptions options;
    options.faults = faultBit(Fault::Hangup);
    SimulatedDrive drive(options);
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    LinePort port(drive.portPath());
    EXPECT_TRUE(drive.serving());

    port.send(kReadIdWord);
    const Arrival a = port.receive(7, 2000ms);
    EXPECT_TRUE(a.hungUp);
    EXPECT_TRUE(a.bytes.empty());
    EXPECT_TRUE(eventually([&] { return !drive.serving(); }));
    EXPECT_EQ(drive.requestsAnswered(), 0);
}

TEST(SimFaults, SilentDriveCarriesOutNothing) {
    SimOptions options;
    options.faults = faultBit(Fault::Silent);
    SimulatedDrive drive(options);
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    LinePort port(drive.portPath());
    const std::optional<uint16_t> reg20 = drive.holding(20);
    ASSERT_TRUE(reg20);
    port.send(withCrc({0x01, 0x06, 0x00, 0x14, 0x12, 0x34}));
    ASSERT_TRUE(eventually([&] { return drive.framesIgnored() == 1; }));
    port.send(withCrc({0x01, 0x10, 0x00, 0x2B, 0x00, 0x02, 0x04, 0x00, 0x07, 0xFB, 0xFF}));
    ASSERT_TRUE(eventually([&] { return drive.framesIgnored() == 2; }));
    EXPECT_TRUE(port.quiet());
    EXPECT_EQ(drive.holding(20), reg20);
    EXPECT_EQ(drive.holding(43), 0);
    EXPECT_EQ(drive.holding(44), 0);
}

TEST(SimFaults, LateOnceAnswersOneRequestLateByTheChosenTime) {
    SimOptions options;
    options.lateByMs = 200;
    options.faults = faultBit(Fault::LateOnce);
    SimulatedDrive drive(options);
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    LinePort port(drive.portPath());
    port.send(kReadIdWord);
    Arrival a = port.receive(7);
    ASSERT_EQ(a.bytes, kIdWordReply);
    EXPECT_GE(a.at.front(), 195ms);
    port.send(kReadIdWord);
    a = port.receive(7);
    ASSERT_EQ(a.bytes, kIdWordReply);
    EXPECT_LT(a.at.front(), 100ms);
    EXPECT_EQ(drive.faults(), 0);
}

// A drive busy with something else: its one late reply comes while the next
// request waits, and that request is never answered; then all is well again.
TEST(SimFaults, LateThenSilentAnswersLateThenLeavesTheNextRequestUnanswered) {
    SimOptions options;
    options.lateByMs = 300;
    options.faults = faultBit(Fault::LateThenSilent);
    SimulatedDrive drive(options);
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    LinePort port(drive.portPath());
    // The second request reaches the drive while it still holds the first reply.
    port.send(kReadIdWord);
    port.send(readRequest(4, 16, 1), false);
    Arrival a = port.receive(7);
    ASSERT_EQ(a.bytes, kIdWordReply);
    EXPECT_GE(a.at.front(), 295ms);
    ASSERT_TRUE(eventually([&] { return drive.framesIgnored() == 1; }));
    EXPECT_TRUE(port.quiet());
    EXPECT_EQ(drive.faults(), 0);
    port.send(kReadIdWord);
    a = port.receive(7);
    ASSERT_EQ(a.bytes, kIdWordReply);
    EXPECT_LT(a.at.front(), 100ms);
    const std::vector<LoggedRequest> log = drive.traffic();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].answered);
    EXPECT_FALSE(log[1].answered);
    EXPECT_EQ(log[1].start, 16);
    EXPECT_TRUE(log[2].answered);
}

// Refused (exception 2) by default, unanswered under ignore-unknown; the
// registers the layout has are answered either way.
TEST(SimFaults, IgnoreUnknownLeavesRegistersTheLayoutLacksUnanswered) {
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        SimOptions options;
        options.profile = 0;
        if (ignore) options.faults = faultBit(Fault::IgnoreUnknown);
        SimulatedDrive drive(options);
        std::string error;
        ASSERT_TRUE(drive.start(&error)) << error;
        LinePort port(drive.portPath());
        port.send(kReadIdWord);  // input 17: not in layout 0
        if (ignore) {
            ASSERT_TRUE(eventually([&] { return drive.framesIgnored() == 1; }));
            EXPECT_TRUE(port.quiet());
        } else {
            EXPECT_EQ(port.receive(5).bytes, withCrc({0x01, 0x84, 0x02}));
        }
        port.send(readRequest(4, 15, 1));
        EXPECT_EQ(port.receive(7).bytes, withCrc({0x01, 0x04, 0x02, 0x01, 0x02}));
    }
}

TEST(SimLine, LineDelayHoldsEachReplyByteForItsTime) {
    for (const auto& [baud, speed] : {std::pair<uint32_t, speed_t>{9600, B9600}, {19200, B19200}}) {
        SCOPED_TRACE(baud);
        SimOptions options;
        options.baud = baud;
        options.lineDelay = true;
        options.spareRegisters = 60;
        SimulatedDrive drive(options);
        std::string error;
        ASSERT_TRUE(drive.start(&error)) << error;
        LinePort port(drive.portPath(), speed);
        // 60 registers: 125 bytes, each 11 bits on the line.
        port.send(readRequest(3, spareRegistersFirst, 60));
        const Arrival a = port.receive(125, 2000ms);
        ASSERT_EQ(a.bytes.size(), 125u);
        EXPECT_TRUE(crcOk(a.bytes));
        const auto lineTime = Millis(124 * 11 * 1000 / baud);
        // The last byte cannot arrive before the reply's line time has passed
        // since the request (a reader scheduled late can only see the first
        // byte later, which shortens the spread, never the total).
        EXPECT_GE(a.at.back(), lineTime - 2ms);
        const auto spread = a.at.back() - a.at.front();
        EXPECT_LT(spread, 3 * lineTime);
    }
}

TEST(SimRegisters, SpareRegistersOnlyWhenAskedFor) {
    SimOptions options;
    DriveModel plain(options);
    EXPECT_FALSE(plain.registers().holds(RegisterKind::Holding, spareRegistersFirst, 1));
    options.spareRegisters = 5;
    DriveModel spare(options);
    EXPECT_TRUE(spare.registers().holds(RegisterKind::Holding, spareRegistersFirst, 5));
    EXPECT_FALSE(spare.registers().holds(RegisterKind::Holding, spareRegistersFirst, 6));
    EXPECT_FALSE(spare.registers().holds(RegisterKind::Input, spareRegistersFirst, 1));
}

TEST(SimLink, ReplacesOnlyALinkToAPseudoTerminal) {
    char dir[] = "/tmp/selvane-link-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const struct RemoveDir {
        const char* path;
        ~RemoveDir() { std::filesystem::remove_all(path); }
    } removeDir{dir};
    const std::string link = std::string(dir) + "/drive";
    const std::string file = std::string(dir) + "/notes";
    struct Case {
        const char* what;
        std::function<void()> make;  // what is at the link's path before
        bool replaced;
    };
    const Case cases[] = {
        {"a file", [&] { std::ofstream(link) << "keep me"; }, false},
        {"a link to a file", [&] { std::filesystem::create_symlink(file, link); }, false},
        {"a link to a directory", [&] { std::filesystem::create_symlink(dir, link); }, false},
        {"a link left by an earlier run",
         [&] { std::filesystem::create_symlink("/dev/pts/4242", link); }, true},
        {"nothing", [] {}, true},
    };
    std::ofstream(file) << "keep me";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(link);
        c.make();
        const auto before = std::filesystem::symlink_status(link).type();
        SimOptions options;
        options.linkPath = link;
        SimulatedDrive drive(options);
        std::string error;
        EXPECT_EQ(drive.start(&error), c.replaced) << error;
        if (c.replaced) {
            EXPECT_EQ(std::filesystem::read_symlink(link), drive.slavePath());
            drive.stop();
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
        } else {
            EXPECT_NE(error.find("not replaced"), std::string::npos) << error;
            EXPECT_EQ(std::filesystem::symlink_status(link).type(), before);
        }
    }
    std::string content;
    std::getline(std::ifstream(file), content);
    EXPECT_EQ(content, "keep me");

    // A link that someone else pointed elsewhere meanwhile is left alone.
    std::filesystem::remove(link);
    SimOptions options;
    options.linkPath = link;
    SimulatedDrive drive(options);
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    std::filesystem::remove(link);
    std::filesystem::create_symlink(file, link);
    drive.stop();
    EXPECT_EQ(std::filesystem::read_symlink(link), file);
}

// ---------------------------------------------------------------------------
// Options.

TEST(SimOptions, ParsesTheDocumentedOptions) {
    const char* argv[] = {"selvane-sim",
                          "--profile",
                          "0",
                          "--id-word",
                          "0x0183",
                          "--sw-version=206",
                          "--gear-ratio",
                          "32",
                          "--node",
                          "17",
                          "--baud",
                          "19200",
                          "--parity",
                          "odd",
                          "--link",
                          "/tmp/drive",
                          "--fault",
                          "silent,split,unplug-after=5,hangup,alarm=0x40",
                          "--replug-ms=150",
                          "--reply-delay",
                          "0",
                          "--line-delay",
                          "--late-by=300",
                          "--spare-registers",
                          "200"};
    SimOptions o;
    std::string error;
    ASSERT_EQ(parseSimArguments(static_cast<int>(std::ssize(argv)), argv, o, &error),
              ParseResult::Run)
        << error;
    EXPECT_EQ(o.profile, 0);
    EXPECT_EQ(o.idWord, 0x0183);
    EXPECT_EQ(o.swVersion, 0x0206);
    EXPECT_EQ(o.gearRatio, 32);
    EXPECT_EQ(o.node, 17);
    EXPECT_EQ(o.baud, 19200u);
    EXPECT_EQ(o.parity, Parity::Odd);
    EXPECT_EQ(o.linkPath, "/tmp/drive");
    EXPECT_EQ(o.replyDelayMs, 0);
    EXPECT_TRUE(o.lineDelay);
    EXPECT_EQ(o.lateByMs, 300);
    EXPECT_EQ(o.spareRegisters, 200);
    EXPECT_EQ(o.faults, faultBit(Fault::Silent) | faultBit(Fault::Split) | faultBit(Fault::Hangup));
    EXPECT_EQ(o.unplugAfter, 5);
    EXPECT_EQ(o.startAlarms, 0x40);
    EXPECT_EQ(o.replugMs, 150);

    // Several drives: the first is the drive itself, the others at the line's
    // settings unless they name their own.
    const char* nodes[] = {"selvane-sim", "--nodes", "4,9,12@19200:odd"};
    SimOptions several;
    ASSERT_EQ(parseSimArguments(3, nodes, several, &error), ParseResult::Run) << error;
    EXPECT_EQ(several.node, 4);
    ASSERT_EQ(several.otherDrives.size(), 2u);
    EXPECT_EQ(several.otherDrives[0].node, 9);
    EXPECT_FALSE(several.otherDrives[0].baud);
    EXPECT_EQ(several.otherDrives[1].node, 12);
    EXPECT_EQ(several.otherDrives[1].baud, 19200u);
    EXPECT_EQ(several.otherDrives[1].parity, Parity::Odd);

    const char* help[] = {"selvane-sim", "--node", "3", "--help"};
    EXPECT_EQ(parseSimArguments(4, help, o, &error), ParseResult::Help);

    EXPECT_EQ(
        parseFaults(
            "silent,wrong-address,bad-crc-low,bad-crc-both,extra-byte,split,late,exception,hangup",
            &error),
        0x1FF);
    EXPECT_EQ(parseFaults("late-once", &error), 0x200);
    EXPECT_EQ(parseFaults("late-then-silent,ignore-unknown", &error), 0xC00);
    EXPECT_EQ(parseFaults("alarm=4,late", &error), 0x40);
    EXPECT_EQ(parseFaults("", &error), 0);
}

TEST(SimOptions, RejectsBadOptions) {
    const std::vector<std::vector<const char*>> cases = {
        {"--profile", "2"},
        {"--profile", "x"},
        {"--id-word", "xyz"},
        {"--id-word", "0x10000"},
        {"--sw-version", ""},
        {"--gear-ratio", "-1"},
        {"--node", "0"},
        {"--node", "248"},
        {"--nodes", ""},
        {"--nodes", "1,1"},
        {"--nodes", "1,"},
        {"--nodes", "1,,3"},
        {"--nodes", "1,300"},
        {"--nodes", "1,2@4800"},
        {"--nodes", "1,2@9600:mark"},
        {"--baud", "4800"},
        {"--parity", "mark"},
        {"--fault", "slow"},
        {"--fault", "silent,,late"},
        {"--fault", "Silent"},
        {"--fault", "unplug-after"},
        {"--fault", "unplug-after=0"},
        {"--fault", "unplug-after=x"},
        {"--fault", "alarm=0x10000"},
        {"--fault", "alarm="},
        {"--fault", "silent=1"},
        {"--replug-ms", "-1"},
        {"--replug-ms", "600001"},
        {"--link", ""},
        {"--reply-delay", "51"},
        {"--late-by", "5001"},
        {"--late-by", "-1"},
        {"--spare-registers", "1001"},
        {"--line-delay=1"},
        {"--node"},
        {"--bogus", "1"},
        {"extra"},
        {"-n", "3"},
    };
    for (const auto& args : cases) {
        std::vector<const char*> argv = {"selvane-sim"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string joined;
        for (const char* a : args) joined += std::string(a) + " ";
        SimOptions o;
        std::string error;
        EXPECT_EQ(parseSimArguments(static_cast<int>(argv.size()), argv.data(), o, &error),
                  ParseResult::Error)
            << joined;
        EXPECT_FALSE(error.empty()) << joined;
    }
}

// The ranges the manual gives for the numeric options and valued faults: both
// ends are taken and stored, one past either end is refused.
TEST(SimOptions, TakesEachDocumentedRangeToBothEnds) {
    struct Range {
        const char* option;
        const char* before;  // what comes before the number in the option's value
        int64_t low;
        int64_t high;
        int64_t (*field)(const SimOptions&);
    };
    const Range ranges[] = {
        {"--profile", "", 0, 1, [](const SimOptions& o) -> int64_t { return o.profile; }},
        {"--gear-ratio", "", 0, 65535, [](const SimOptions& o) -> int64_t { return o.gearRatio; }},
        {"--node", "", 1, 247, [](const SimOptions& o) -> int64_t { return o.node; }},
        {"--nodes", "2,", 1, 247,
         [](const SimOptions& o) -> int64_t { return o.otherDrives.at(0).node; }},
        {"--reply-delay", "", 0, 50, [](const SimOptions& o) -> int64_t { return o.replyDelayMs; }},
        {"--late-by", "", 0, 5000, [](const SimOptions& o) -> int64_t { return o.lateByMs; }},
        {"--spare-registers", "", 0, 1000,
         [](const SimOptions& o) -> int64_t { return o.spareRegisters; }},
        {"--replug-ms", "", 0, 600000, [](const SimOptions& o) -> int64_t { return o.replugMs; }},
        {"--tcp", "", 0, 65535,
         [](const SimOptions& o) -> int64_t { return o.tcpPort.value_or(-1); }},
        {"--fault", "boot-late=", 0, 5000,
         [](const SimOptions& o) -> int64_t { return o.bootLateMs; }},
    };
    for (const Range& r : ranges) {
        const auto parse = [&](int64_t number, SimOptions& o) {
            const std::string value = r.before + std::to_string(number);
            const char* argv[] = {"selvane-sim", r.option, value.c_str()};
            std::string error;
            return parseSimArguments(3, argv, o, &error);
        };
        for (const int64_t good : {r.low, r.high}) {
            SimOptions o;
            ASSERT_EQ(parse(good, o), ParseResult::Run) << r.option << " " << r.before << good;
            EXPECT_EQ(r.field(o), good) << r.option << " " << r.before << good;
        }
        for (const int64_t bad : {r.low - 1, r.high + 1}) {
            SimOptions o;
            EXPECT_EQ(parse(bad, o), ParseResult::Error) << r.option << " " << r.before << bad;
        }
    }
}

// What the user is told: the value and the option it was given to, with the
// documented range or choices; for a fault list, what is wrong in it.
TEST(SimOptions, SaysWhatIsWrongWithABadArgument) {
    struct Case {
        std::vector<const char*> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--node", "0"}, "invalid value '0' for --node (expected 1..247)"},
        {{"--baud=4800"}, "invalid value '4800' for --baud (expected 9600 or 19200)"},
        {{"--parity", "mark"}, "invalid value 'mark' for --parity (expected none, odd or even)"},
        {{"--framing", "tcp"}, "invalid value 'tcp' for --framing (expected mbap or rtu)"},
        {{"--link="}, "invalid value '' for --link (expected a path)"},
        {{"--nodes", "3,3"}, "invalid value '3,3' for --nodes (expected each address once)"},
        {{"--nodes", "3,4@4800"},
         "invalid value '3,4@4800' for --nodes (expected a baud rate of 9600 or 19200 after @)"},
        {{"--line-delay=1"}, "--line-delay takes no value"},
        {{"--bogus", "1"}, "unknown option --bogus"},
        {{"--node"}, "option --node needs a value"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--tcp", "0", "--framing", "rtu", "--tcp", "70000"},
         "invalid value '70000' for --tcp (expected a TCP port 0..65535 (0: a free one))"},
        {{"--framing", "rtu"}, "--framing goes with --tcp"},
        {{"--fault", "silent=1"}, "--fault: fault 'silent' takes no value"},
        {{"--fault", "unplug-after"},
         "--fault: fault 'unplug-after' needs a value (unplug-after=N)"},
        {{"--fault=late,boot-late=5001"},
         "--fault: invalid value '5001' for boot-late (expected 0..5000 milliseconds)"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"selvane-sim"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SimOptions o;
        std::string error;
        EXPECT_EQ(parseSimArguments(static_cast<int>(argv.size()), argv.data(), o, &error),
                  ParseResult::Error)
            << c.message;
        EXPECT_EQ(error, c.message);
    }
    // An unknown fault is answered with every fault the drive knows; the
    // manual's test compares that list with its FAULTS.
    std::string error;
    EXPECT_FALSE(parseFaultList("silent,slow", &error));
    EXPECT_EQ(error.rfind("unknown fault 'slow' (known: silent, wrong-address, ", 0), 0u) << error;
}

// ---------------------------------------------------------------------------
// The program.

struct Child {
    pid_t pid = -1;
    int out = -1;  // its stdout
    int err = -1;  // its stderr
};

std::string programPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "sim" /
            "selvane-sim")
        .string();
}

Child spawnProgram(const std::vector<std::string>& args) {
    Child c;
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return c;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const std::string path = programPath();
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&c.pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    c.out = out[0];
    c.err = err[0];
    return c;
}

// Reads from fd until `until` says the text is complete, end of file, or the timeout.
std::string readText(int fd, const std::function<bool(const std::string&)>& until,
                     Millis timeout = 3000ms) {
    std::string text;
    const auto deadline = Clock::now() + timeout;
    while (!until(text)) {
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// The exit status, or -1 when the child did not exit in time (it is then killed).
int waitExit(pid_t pid, Millis timeout = 3000ms) {
    int status = 0;
    if (!eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SimProgram, PrintsItsPortServesAndStopsOnSigterm) {
    char dir[] = "/tmp/selvane-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const struct RemoveDir {
        const char* path;
        ~RemoveDir() { std::filesystem::remove_all(path); }
    } removeDir{dir};
    const std::string link = std::string(dir) + "/drive";

    const Child child = spawnProgram({"--profile", "0", "--baud", "19200", "--link", link});
    ASSERT_GT(child.pid, 0) << programPath();
    const std::string line =
        readText(child.out, [](const std::string& t) { return t.find('\n') != std::string::npos; });
    EXPECT_EQ(line, link + "\n");
    {
        LinePort port(link, B19200);
        port.send(withCrc({0x01, 0x04, 0x00, 0x0F, 0x00, 0x01}));
        EXPECT_EQ(port.receive(7).bytes, Bytes({0x01, 0x04, 0x02, 0x01, 0x02, 0x39, 0x61}));
    }
    kill(child.pid, SIGTERM);
    EXPECT_EQ(waitExit(child.pid), 0);
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link outlived the program";
    ::close(child.out);
    ::close(child.err);
}

TEST(SimProgram, HelpAndBadOptions) {
    const auto untilEof = [](const std::string&) { return false; };
    {
        const Child child = spawnProgram({"--help"});
        ASSERT_GT(child.pid, 0);
        const std::string out = readText(child.out, untilEof);
        EXPECT_EQ(waitExit(child.pid), 0);
        EXPECT_NE(out.find("--parity none|odd|even"), std::string::npos) << out;
        EXPECT_NE(out.find("only odd parity"), std::string::npos) << out;
        ::close(child.out);
        ::close(child.err);
    }
    {
        const Child child = spawnProgram({"--baud", "4800"});
        ASSERT_GT(child.pid, 0);
        const std::string out = readText(child.out, untilEof);
        const std::string err = readText(child.err, untilEof);
        EXPECT_EQ(waitExit(child.pid), 2);
        EXPECT_TRUE(out.empty()) << out;
        EXPECT_NE(err.find("--baud"), std::string::npos) << err;
        EXPECT_NE(err.find("Usage:"), std::string::npos) << err;
        ::close(child.out);
        ::close(child.err);
    }
}

}  // namespace
}  // namespace selvane::sim
