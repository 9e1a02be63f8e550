// Transactions over a pseudo-terminal against the simulated drive, one for
// each way a reply can go wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "modbus/transaction.h"
#include "pty_pair.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"

namespace selvane::modbus {
namespace {

constexpr int port = serial::SerialLink::activePort;

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::SimOptions o;  // layout 1, node 1, 9600 even
        drive = std::make_unique<sim::SimulatedDrive>(o);
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
        ASSERT_EQ(serial::openWithLine(link, drive->portPath(), 9600, serial::Parity::Even), 0);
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
    EXPECT_EQ(transact(4, 17, 1), 0x1000000 + 0x2000000 + 0x4000 + 0x8000);
    EXPECT_LT(lastMs, 100);
    EXPECT_NE(transact(4, 17, 1), 0);
    EXPECT_LT(lastMs, 100);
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

}  // namespace
}  // namespace selvane::modbus
