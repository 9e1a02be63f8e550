// Transactions over a pseudo-terminal against the simulated drive, one for
// each way a reply can go wrong; replies that answer another request, played
// on a scripted port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "line_speed.h"
#include "modbus/crc16.h"
#include "modbus/register_value.h"
#include "modbus/result_text.h"
#include "modbus/transaction.h"
#include "pty_pair.h"
#include "scripted_port.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"

namespace selvane::modbus {
namespace {

constexpr int port = serial::SerialLink::activePort;

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override { startDrive({}); }  // layout 1, node 1, 9600 even
    // A drive with these options, and the port opened at its speed.
    void startDrive(const sim::SimOptions& o) {
        (void)link.closePort(port);  // the record may not be open yet
        drive = std::make_unique<sim::SimulatedDrive>(o);
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
        ASSERT_EQ(serial::openWithLine(link, drive->portPath(), o.baud, o.parity), 0);
    }
    // One transaction under the link lock, timed.
    int32_t transact(uint8_t function, uint16_t start, uint16_t count,
                     const uint8_t* data = nullptr) {
        serial::LinkGuard held = link.flags().acquire();
        const auto t0 = std::chrono::steady_clock::now();
        ModbusRequest q;
        q.functionCode = function;
        q.startRegister = start;
        q.count = count;
        if (data != nullptr) std::copy(data, data + 2 * count, q.data.begin());
        const int32_t r = modbusTransaction(link, 1, q, port);
        lastMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - t0)
                     .count();
        held.release();
        return r;
    }
    int rxWord(std::size_t at) {
        const auto& rx = link.record(port).rxBuffer;
        return rx[at] * 256 + rx[at + 1];
    }

    serial::PosixPortDriver driver;
    serial::SerialLink link{driver};
    std::unique_ptr<sim::SimulatedDrive> drive;
    long lastMs = 0;
};

TEST_F(TransactionTest, GoodReadsAndWrites) {
    EXPECT_EQ(transact(4, 17, 1), 0);
    EXPECT_EQ(rxWord(3), sim::defaultIdWord(1));
    const uint8_t value[] = {0x00, 0x07, 0xFB, 0xFF};
    EXPECT_EQ(transact(16, 43, 2, value), 0);
    EXPECT_EQ(drive->holding(43), 0x0007);
    EXPECT_EQ(drive->holding(44), 0xFBFF);
    const uint8_t single[] = {0x12, 0x34};
    EXPECT_EQ(transact(6, 42, 1, single), 0);
    EXPECT_EQ(transact(3, 42, 3), 0);
    EXPECT_EQ(rxWord(3), 0x1234);
    EXPECT_EQ(rxWord(5), 0x0007);
    EXPECT_EQ(rxWord(7), 0xFBFF);
}

TEST_F(TransactionTest, EachFaultGivesItsTotal) {
    struct Case {
        sim::Fault fault;
        int32_t result;
    };
    const Case cases[] = {
        {sim::Fault::Silent, 0x2000000 + 0x4000 + 0x8000},
        {sim::Fault::WrongAddress, 0x4000000 + 0x4000 + 0x8000},
        {sim::Fault::BadCrcLow, 0x10000000 + 0x4000 + 0x8000},
        {sim::Fault::BadCrcBoth, 2 * 0x10000000 + 0x4000 + 0x8000},
        {sim::Fault::Exception, 0x2000000 + 0x4000 + 0x8000},  // five bytes: a short reply
        {sim::Fault::Late, 0x2000000 + 0x4000 + 0x8000},
        {sim::Fault::Split, 0},
        {sim::Fault::ExtraByte, 0},
    };
    for (const Case& c : cases) {
        drive->setFaults(sim::faultBit(c.fault));
        EXPECT_EQ(transact(4, 17, 1), c.result) << "fault " << sim::faultBit(c.fault);
        if (c.fault == sim::Fault::Exception) {
            EXPECT_EQ(link.record(port).rxBuffer[1], 0x84);
            EXPECT_EQ(link.record(port).rxBuffer[2], 4);  // the exception code stays
        }
        if (c.fault == sim::Fault::Silent) {
            // The whole read time-out, and not much more: 10 + 251 + 2 ms.
            EXPECT_GE(lastMs, 255);
            EXPECT_LT(lastMs, 400);
        }
    }
    // The byte that trailed the last reply is purged by the next call.
    drive->setFaults(0);
    EXPECT_EQ(transact(4, 16, 2), 0);
    EXPECT_EQ(rxWord(3), 0x0105);
    EXPECT_EQ(rxWord(5), sim::defaultIdWord(1));
}

TEST_F(TransactionTest, NothingSentForTheMarkerOrAnUnknownFunction) {
    EXPECT_EQ(transact(4, 255, 0), REGISTER_NOT_AVAILABLE);
    EXPECT_EQ(transact(5, 0, 1), 0x40000000);
    EXPECT_EQ(transact(3, 0, 126), 0x40000000);
    EXPECT_EQ(drive->requestsAnswered() + drive->framesIgnored() + drive->badCrcFrames(), 0);
}

TEST_F(TransactionTest, HangUpFailsAtOnce) {
    drive->setFaults(sim::faultBit(sim::Fault::Hangup));
    // The drive hangs up as soon as it has the request: the master sees it
    // either while its request is still leaving the port or while it waits
    // for the reply. Either way the port failed (0x1000000), at once.
    for (int i = 0; i < 2; ++i) {
        const int32_t r = transact(4, 17, 1);
        EXPECT_NE(r & amount::ioFailed, 0) << std::hex << r;
        EXPECT_NE(r & amount::failed, 0) << std::hex << r;
        EXPECT_LT(lastMs, 100);
    }
}

TEST_F(TransactionTest, LongTransfersAtLineSpeed) {
    // 123 registers written (a 255-byte request) and 60 read back (a 125-byte
    // reply: 143 ms on the line at 9600 baud, more than the 100 ms window).
    for (const uint32_t baud : {9600u, 19200u}) {
        SCOPED_TRACE(baud);
        sim::SimOptions o;
        o.baud = baud;
        o.lineDelay = true;
        o.spareRegisters = 123;
        startDrive(o);
        const uint16_t first = sim::spareRegistersFirst;
        std::vector<uint8_t> values(2 * 123);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<uint8_t>(i * 37 + 1);
        ASSERT_EQ(transact(16, first, 123, values.data()), 0);
        EXPECT_EQ(drive->holding(first), 0x0126);
        EXPECT_EQ(drive->holding(first + 122), (values[244] << 8) | values[245]);
        ASSERT_EQ(transact(3, first + 63, 60), 0);
        for (std::size_t i = 0; i < 60; ++i)
            ASSERT_EQ(rxWord(3 + 2 * i), (values[2 * (63 + i)] << 8) | values[2 * (63 + i) + 1])
                << i;
        // The reply really took its time on the line: 125 characters of 11 bits.
        EXPECT_GE(lastMs, 125 * 11 * 1000 / static_cast<long>(baud));
    }
}

TEST_F(TransactionTest, PortAtAnyCurrentSpeedOpensAndTalksAt9600) {
    // A port keeps the speed its last user set: named speeds, none at all (0),
    // and one set by its rate that has no name.
    for (const uint32_t rate : {0u, 300u, 1000000u, 250000u}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(link.closePort(port), 0);
        const int other = ::open(drive->slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_TRUE(testing::setAnySpeed(other, rate));
        ::close(other);
        ASSERT_EQ(serial::openWithLine(link, drive->portPath(), 9600, serial::Parity::Even), 0);
        termios t{};
        ASSERT_EQ(::tcgetattr(link.record(port).handle, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), B9600);
        EXPECT_EQ(transact(4, 16, 1), 0);
        EXPECT_EQ(rxWord(3), 0x0105);
    }
}

TEST_F(TransactionTest, WriteThatTimesOutFailsAndSaysWhatWasLeft) {
    // Output suspended on the line: the request cannot leave the port.
    ASSERT_EQ(::tcflow(link.record(port).handle, TCOOFF), 0);
    const int32_t r = transact(4, 17, 1);
    EXPECT_EQ(r, 0x1000000 + 0x2000000 + 0x8000);
    EXPECT_GE(lastMs, 8 + 250 - 5);  // a write of n bytes gives up after n + 250 ms
    EXPECT_EQ(describeResult(r, resultDetail(link.record(port))),
              "writing the request failed; the request was not written whole (8 of 8 bytes "
              "left unsent)");
    ASSERT_EQ(::tcflow(link.record(port).handle, TCOON), 0);
    EXPECT_EQ(transact(4, 17, 1), 0);
}

TEST_F(TransactionTest, TwoThreadsNeverInterleaveOnTheWire) {
    std::atomic<int> failures{0};
    auto worker = [&](uint16_t reg) {
        for (int i = 0; i < 25; ++i) {
            serial::LinkGuard held = link.flags().acquire();
            ModbusRequest q;
            q.functionCode = 4;
            q.startRegister = reg;
            q.count = 1;
            if (modbusTransaction(link, 1, q, port) != 0) ++failures;
            held.release();
        }
    };
    std::thread a(worker, 16);
    std::thread b(worker, 17);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(drive->requestsAnswered(), 50);
    EXPECT_EQ(drive->overlaps(), 0);
    EXPECT_EQ(drive->badCrcFrames(), 0);
}

// ---------------------------------------------------------------------------
// Replies that answer another request, played on a scripted port.

using Bytes = std::vector<uint8_t>;

Bytes withCrc(Bytes frame) {
    const uint16_t crc = crc16Modbus(frame.data(), static_cast<int32_t>(frame.size()));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

class ReplyCheck : public ::testing::Test {
protected:
    void SetUp() override {
        link.record(port).name = "scripted";
        ASSERT_EQ(link.openPort(port), 0);
        // The drive answers 5 ms after each request, one byte a millisecond.
        driver.answer = [this](std::span<const uint8_t>, uint32_t sentAt) {
            return testing::arriving(sentAt + 5, reply);
        };
    }
    int32_t transact(const ModbusRequest& q) {
        serial::LinkGuard held = link.flags().acquire();
        return modbusTransaction(link, 1, q, port);
    }

    testing::VirtualClock clock;
    testing::ScriptedPort driver{clock};
    serial::SerialLink link{driver, clock};
    Bytes reply;
};

ModbusRequest requestOf(int32_t function, int32_t start, int32_t count, Bytes data = {}) {
    ModbusRequest q;
    q.functionCode = function;
    q.startRegister = start;
    q.count = count;
    std::copy(data.begin(), data.end(), q.data.begin());
    return q;
}

TEST_F(ReplyCheck, WellFormedRepliesToAnotherRequestFailWithTheirCode) {
    constexpr int32_t mismatch = 0x800000 + 0x4000 + 0x8000;
    const ModbusRequest readTwo = requestOf(4, 17, 2);
    const ModbusRequest writeOne = requestOf(6, 42, 1, {0x12, 0x34});
    const ModbusRequest writeTwo = requestOf(16, 43, 2, {0x00, 0x07, 0xFB, 0xFF});
    struct Case {
        const char* what;
        const ModbusRequest& request;
        Bytes reply;  // without its CRC
        int32_t result;
    };
    const Case cases[] = {
        {"read: the answer", readTwo, {0x01, 0x04, 0x04, 0x30, 0x32, 0x00, 0x00}, 0},
        {"read: byte count larger", readTwo, {0x01, 0x04, 0x06, 1, 2, 3, 4, 5, 6}, mismatch},
        {"read: byte count smaller", readTwo, {0x01, 0x04, 0x02, 0x30, 0x32}, mismatch},
        {"read: byte count zero", readTwo, {0x01, 0x04, 0x00}, mismatch},
        {"read: byte count lies about the data",
         readTwo,
         {0x01, 0x04, 0x02, 0x30, 0x32, 0x00, 0x00},
         2 * 0x10000000 + 0x4000 + 0x8000},
        {"write 6: the echo", writeOne, {0x01, 0x06, 0x00, 0x2A, 0x12, 0x34}, 0},
        {"write 6: another register", writeOne, {0x01, 0x06, 0x00, 0x2B, 0x12, 0x34}, mismatch},
        {"write 6: another value", writeOne, {0x01, 0x06, 0x00, 0x2A, 0x12, 0x35}, mismatch},
        {"write 16: the echo", writeTwo, {0x01, 0x10, 0x00, 0x2B, 0x00, 0x02}, 0},
        {"write 16: another start", writeTwo, {0x01, 0x10, 0x00, 0x2C, 0x00, 0x02}, mismatch},
        {"write 16: another count", writeTwo, {0x01, 0x10, 0x00, 0x2B, 0x00, 0x01}, mismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reply = withCrc(c.reply);
        const int32_t r = transact(c.request);
        EXPECT_EQ(r, c.result) << std::hex << r;
    }
}

TEST_F(ReplyCheck, ExceptionRepliesAreNamedAndSeenAtOnce) {
    struct Case {
        uint8_t code;
        const char* words;
    };
    const Case cases[] = {
        {1, "exception 1 (illegal function"},
        {2, "exception 2 (illegal data address"},
        {3, "exception 3 (illegal data value"},
        {4, "exception 4 (server device failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        reply = withCrc({0x01, 0x84, c.code});
        const uint32_t t0 = clock.nowMs();
        const int32_t r = transact(requestOf(4, 17, 1));
        // The result of a short reply, as before...
        EXPECT_EQ(r, 0x2000000 + 0x4000 + 0x8000);
        EXPECT_EQ(link.record(port).rxBuffer[2], c.code);
        // ...but not waited for as one: 10 ms pause, 5 + 5 ms of reply, the
        // 40 ms of quiet line after a failure.
        EXPECT_LE(clock.nowMs() - t0, 61u);
        const std::string text = describeResult(r, resultDetail(link.record(port)));
        EXPECT_EQ(text.rfind("the drive refused the request: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
        EXPECT_EQ(text.find("no reply"), std::string::npos) << text;
    }
    // An exception reply whose CRC is wrong is no refusal one can name.
    reply = withCrc({0x01, 0x84, 0x02});
    reply[4] ^= 0xFF;
    const int32_t r = transact(requestOf(4, 17, 1));
    EXPECT_EQ(r, 0x2000000 + 0x10000000 + 0x4000 + 0x8000);
    EXPECT_FALSE(resultDetail(link.record(port)).exceptionCode);
}

TEST_F(ReplyCheck, LateReplyIsNeverTakenForTheNextRequest) {
    // Request 1 (input 17) is answered late; request 2 (input 16) either not
    // at all, as by a drive that does not hear while it is busy, or right
    // behind the late answer; request 3 at once. Reply values tell them apart.
    const auto answerTo = [](uint8_t reg) { return withCrc({0x01, 0x04, 0x02, 0x00, reg}); };
    struct Case {
        const char* what;
        uint32_t lateMs;
        bool secondAnswered;
        int32_t second;  // the result of request 2
    };
    const Case cases[] = {
        // The master gives up at 253 ms; the late reply falls in the quiet
        // wait that follows and is thrown away.
        {"late reply during the quiet wait", 280, false, 0x2000000 + 0x4000 + 0x8000},
        {"late reply during the quiet wait, answer behind it", 280, true, 0},
        // Later than the quiet wait: the late reply comes during request 2,
        // with request 2's own answer right behind it.
        {"late reply during the next request", 330, true, 0x400000 + 0x4000 + 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int request = 0;
        uint32_t lateEnd = 0;
        driver.answer = [&](std::span<const uint8_t> q, uint32_t sentAt) {
            const Bytes answer = answerTo(q[3]);
            switch (++request) {
                case 1:
                    lateEnd = sentAt + c.lateMs + 7;
                    return testing::arriving(sentAt + c.lateMs, answer);
                case 2:
                    if (!c.secondAnswered) return std::vector<testing::Arrival>{};
                    return testing::arriving(std::max(sentAt + 5, lateEnd + 1), answer);
                default: return testing::arriving(sentAt + 5, answer);
            }
        };
        EXPECT_EQ(transact(requestOf(4, 17, 1)), 0x2000000 + 0x4000 + 0x8000);
        const int32_t second = transact(requestOf(4, 16, 1));
        EXPECT_EQ(second, c.second) << std::hex << second;
        if (second == 0) {
            EXPECT_EQ(link.record(port).rxBuffer[4], 16);
        }
        EXPECT_EQ(transact(requestOf(4, 15, 1)), 0);
        EXPECT_EQ(link.record(port).rxBuffer[4], 15);
    }
}

TEST_F(ReplyCheck, LongReplyIsGivenItsTimeOnTheLine) {
    // 60 registers at 9600 baud: 125 bytes, 1.15 ms each. The drive starts
    // after 50 ms; its last byte comes 193 ms after the request.
    driver.answer = [](std::span<const uint8_t>, uint32_t sentAt) {
        Bytes body = {0x01, 0x03, 120};
        body.resize(3 + 120, 0x5A);
        const Bytes frame = withCrc(body);
        std::vector<testing::Arrival> out;
        for (std::size_t i = 0; i < frame.size(); ++i)
            out.push_back({sentAt + 50 + static_cast<uint32_t>(i * 1146 / 1000), frame[i]});
        return out;
    };
    EXPECT_EQ(transact(requestOf(3, 0, 60)), 0);
    EXPECT_EQ(link.record(port).replyLength, 125);
    // A short reply keeps the 100 ms window: the same drive is too slow for it.
    driver.answer = [](std::span<const uint8_t>, uint32_t sentAt) {
        return testing::arriving(sentAt + 110, withCrc({0x01, 0x03, 0x02, 0x00, 0x01}));
    };
    EXPECT_EQ(transact(requestOf(3, 0, 1)), 0x2000000 + 0x4000 + 0x8000);
}

}  // namespace
}  // namespace selvane::modbus
