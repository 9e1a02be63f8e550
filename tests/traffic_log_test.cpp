// The traffic log against the simulated drive's own record of what it
// received: one entry per request with the bytes that went out, what came
// back and its verdict, and the meaning in each register layout. Addresses
// and names are those of the drive's two layouts.
#include "drive/traffic_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "drive/drive_link.h"
#include "modbus/crc16.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"

namespace selvane::drive {
namespace {

using modbus::Verdict;

// A frame with its CRC, low byte first, computed here by the textbook
// bitwise CRC-16/MODBUS (polynomial 0xA001 reflected, initial 0xFFFF).
std::vector<uint8_t> withCrc(std::vector<uint8_t> body) {
    uint16_t crc = 0xFFFF;
    for (const uint8_t b : body) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    body.push_back(static_cast<uint8_t>(crc & 0xFF));
    body.push_back(static_cast<uint8_t>(crc >> 8));
    return body;
}

class TrafficOnTheLine : public ::testing::TestWithParam<int> {
protected:
    void start(uint16_t faults = 0) {
        sim::SimOptions o;
        o.profile = GetParam();
        o.faults = faults;
        drive = std::make_unique<sim::SimulatedDrive>(o);
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
        ASSERT_EQ(serial::openWithLine(serial, drive->portPath(), 9600, serial::Parity::Even), 0);
        link.nodeId = 1;
        link.map.fill(GetParam());
        link.traffic = &log;
    }
    serial::PosixPortDriver driver;
    serial::SerialLink serial{driver};
    DriveLink link{serial};
    TrafficLog log{[this] { return GetParam(); }};
    std::unique_ptr<sim::SimulatedDrive> drive;
};

// Jog speed is holding 13 in layout 1 and 12 in layout 0; the control word
// is holding 42 in both.
TEST_P(TrafficOnTheLine, OneEntryPerRequestWithItsBytesAndMeaning) {
    start();
    const uint8_t jogSpeed = GetParam() == 1 ? 13 : 12;
    ASSERT_TRUE(drive->setHolding(jogSpeed, 300));
    int32_t value = 0;
    ASSERT_EQ(link.read(Reg::jogSpeed, value), 0);
    ASSERT_EQ(link.write(Reg::controlWord, 0x0084), 0);

    const std::vector<sim::LoggedRequest> received = drive->traffic();
    const std::vector<TrafficEntry> logged = log.entries({});
    ASSERT_EQ(logged.size(), received.size());
    ASSERT_EQ(logged.size(), 2u);

    EXPECT_EQ(logged[0].trace.request, withCrc({1, 3, 0, jogSpeed, 0, 1}));
    EXPECT_EQ(logged[0].trace.reply, withCrc({1, 3, 2, 0x01, 0x2C}));
    EXPECT_EQ(logged[0].trace.verdict, Verdict::Good);
    EXPECT_EQ(decodeTransaction(logged[0].trace, GetParam()),
              "read holding " + std::to_string(jogSpeed) + " jogSpeed = 300");

    EXPECT_EQ(logged[1].trace.request, withCrc({1, 6, 0, 42, 0x00, 0x84}));
    EXPECT_EQ(logged[1].trace.reply, logged[1].trace.request);  // a write is echoed
    EXPECT_EQ(decodeTransaction(logged[1].trace, GetParam()),
              "write holding 42 controlWord = 0x0084");
    EXPECT_EQ(received[1].values, std::vector<uint16_t>{0x0084});

    // A pair: the target, holding 43..44 in both layouts, a signed 32-bit value.
    ASSERT_EQ(link.write(Reg::target, -5000), 0);
    EXPECT_EQ(decodeTransaction(log.entries({}).back().trace, GetParam()),
              "write holding 43..44 target = -5000");
    // The line for a person carries both frames and the verdict.
    const std::string line = traceLine(log.entries({}).front());
    EXPECT_NE(line.find(hexBytes(withCrc({1, 3, 0, jogSpeed, 0, 1})) + " -> "), std::string::npos)
        << line;
    EXPECT_NE(line.find("good"), std::string::npos) << line;
}

struct FaultCase {
    const char* name;
    uint16_t faults;
    Verdict verdict;
    bool lateBytesFollow;  // a record of the late bytes thrown away
};

TEST_P(TrafficOnTheLine, EachFailureHasItsVerdict) {
    const FaultCase cases[] = {
        {"silent", sim::faultBit(sim::Fault::Silent), Verdict::NoReply, false},
        {"bad CRC", sim::faultBit(sim::Fault::BadCrcLow), Verdict::BadCrc, false},
        {"another node", sim::faultBit(sim::Fault::WrongAddress), Verdict::OtherAddress, false},
        {"exception", sim::faultBit(sim::Fault::Exception), Verdict::Refused, false},
        // 130 ms late: the first byte is read as the window closes, the rest
        // is thrown away as a late reply.
        {"late", sim::faultBit(sim::Fault::LateOnce), Verdict::ShortReply, true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        start(c.faults);
        int32_t value = 0;
        EXPECT_NE(link.read(Reg::statusWord, value), 0);
        const std::vector<TrafficEntry> logged = log.entries({});
        ASSERT_EQ(logged.size(), c.lateBytesFollow ? 2u : 1u);
        EXPECT_EQ(logged[0].trace.verdict, c.verdict);
        EXPECT_EQ(logged[0].trace.request, withCrc({1, 4, 0, 1, 0, 1}));
        if (c.verdict == Verdict::BadCrc) {
            // What the CRC of the bytes received should have been.
            const std::vector<uint8_t>& r = logged[0].trace.reply;
            ASSERT_EQ(r.size(), 7u);
            const std::vector<uint8_t> good = withCrc({r.begin(), r.end() - 2});
            EXPECT_EQ(logged[0].trace.expectedCrc, good[5] | (good[6] << 8));
            EXPECT_NE(traceLine(logged[0]).find("CRC wrong (expected"), std::string::npos);
        }
        if (c.verdict == Verdict::Refused) {
            EXPECT_EQ(decodeTransaction(logged[0].trace, GetParam()),
                      "read input 1 statusWord: exception 4 (server device failure: the drive "
                      "could not carry out the request)");
        }
        if (c.lateBytesFollow) {
            EXPECT_EQ(logged[1].trace.verdict, Verdict::LateDiscarded);
            EXPECT_FALSE(logged[1].trace.reply.empty());
        }
        (void)serial.closePort(serial::SerialLink::activePort);
        drive.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, TrafficOnTheLine, ::testing::Values(1, 0));

TEST(TrafficVerdict, AWholeReplyToAnotherRequestIsNamedSo) {
    const std::vector<uint8_t> request = withCrc({1, 3, 0, 13, 0, 1});
    // The echo of a write, or a read of two registers: right node, CRC good.
    const std::vector<uint8_t> other = withCrc({1, 3, 4, 0, 1, 0, 2});
    EXPECT_EQ(modbus::verdictOf(0x808000, request, other), Verdict::OtherReply);
    EXPECT_EQ(modbus::verdictOf(0, request, withCrc({1, 3, 2, 0, 5})), Verdict::Good);
}

TEST(TrafficLogBounds, KeepsTheNewestWithinItsCapacityAndCountsEverything) {
    TrafficLog log([] { return 1; }, 1000);
    modbus::TransactionTrace t;
    t.request = withCrc({1, 4, 0, 1, 0, 1});
    t.reply = withCrc({1, 4, 2, 0, 0});
    for (int i = 0; i < 1'000'000; ++i) {
        t.verdict = i % 10 == 0 ? Verdict::NoReply : Verdict::Good;
        log.transaction(t);
    }
    EXPECT_EQ(log.size(), 1000u);
    EXPECT_EQ(log.seen(), 1'000'000u);
    const std::vector<TrafficEntry> last = log.entries({}, 10);
    ASSERT_EQ(last.size(), 10u);
    EXPECT_EQ(last.back().number, 1'000'000u);
    EXPECT_EQ(log.entries({.failuresOnly = true}).size(), 100u);
    EXPECT_EQ(log.since(999'995).size(), 5u);

    log.setPaused(true);
    log.transaction(t);
    EXPECT_EQ(log.seen(), 1'000'001u);
    EXPECT_EQ(log.entries({}, 1).back().number, 1'000'000u);
}

TEST(TrafficCsv, OneRowPerEntryWhateverTheText) {
    TrafficEntry e;
    e.number = 7;
    e.profile = 1;
    e.trace.at =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'123));
    e.trace.request = withCrc({1, 4, 0, 17, 0, 1});
    e.trace.verdict = Verdict::NoReply;
    e.trace.result = 0x200C000;
    e.trace.took = std::chrono::microseconds(251'400);
    EXPECT_EQ(traceCsvHeader(), "number,time,request,reply,verdict,result,took_ms,meaning\n");
    EXPECT_EQ(traceCsvRow(e), "7,2023-11-14T22:13:20.123Z," + hexBytes(e.trace.request) +
                                  ",,no reply,0x200C000,251.4,read input 17 deviceIdWord\n");
}

}  // namespace
}  // namespace selvane::drive
