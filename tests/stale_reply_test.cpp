// A drive whose reply comes after the master gave up: the late reply belongs
// to the request that failed and must never be taken for the next one.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "drive/identification.h"
#include "modbus/register_value.h"
#include "modbus/transaction.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"

namespace selvane {
namespace {

constexpr int port = serial::SerialLink::activePort;
// In layout 1: input 17 holds the identification word, input 16 the software
// version; the simulated drive's defaults.
constexpr uint16_t idWordRegister = 17;
constexpr uint16_t swVersionRegister = 16;
constexpr uint16_t idWord = 0x3032;
constexpr uint16_t swVersion = 0x0105;

struct LateCase {
    int lateByMs;
    bool lineDelay;
};

void PrintTo(const LateCase& c, std::ostream* os) {
    *os << c.lateByMs << " ms late" << (c.lineDelay ? " on a line" : "");
}

std::string nameOf(const ::testing::TestParamInfo<LateCase>& info) {
    return "late" + std::to_string(info.param.lateByMs) + "ms" +
           (info.param.lineDelay ? "OnALine" : "");
}

class LateFirstReply : public ::testing::TestWithParam<LateCase> {
protected:
    void SetUp() override {
        sim::SimOptions o;  // layout 1
        o.lateByMs = GetParam().lateByMs;
        o.lineDelay = GetParam().lineDelay;
        o.faults = sim::faultBit(sim::Fault::LateOnce);
        drive = std::make_unique<sim::SimulatedDrive>(o);
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
        ASSERT_EQ(serial::openWithLine(link, drive->portPath(), 9600, serial::Parity::Even), 0);
    }
    // Reads one input register; the value only when the transaction succeeded.
    std::optional<uint16_t> readInput(uint16_t reg) {
        modbus::ModbusRequest q;
        q.functionCode = 4;
        q.startRegister = reg;
        q.count = 1;
        const serial::LinkGuard held = link.flags().acquire();
        if (modbus::modbusTransaction(link, 1, q, port) != 0) return std::nullopt;
        return modbus::replyRegister(link.record(port).rxBuffer, 0);
    }

    serial::PosixPortDriver driver;
    serial::SerialLink link{driver};
    std::unique_ptr<sim::SimulatedDrive> drive;
};

TEST_P(LateFirstReply, NextTransactionGetsItsOwnValueOrFails) {
    // The first request's reply comes later than the master waits for it.
    EXPECT_FALSE(readInput(idWordRegister));
    // Every later read either fails or gives the register it asked for; the
    // link comes back to good reads within a few transactions.
    int good = 0;
    for (int i = 0; i < 6; ++i) {
        const std::optional<uint16_t> v = readInput(swVersionRegister);
        if (v) {
            EXPECT_EQ(*v, swVersion) << "transaction " << i << " took the late reply";
            ++good;
        }
    }
    EXPECT_GE(good, 4);
}

TEST_P(LateFirstReply, IdentificationNeverReportsAnotherModel) {
    drive::DriveLink driveLink(link);
    driveLink.nodeId = 1;
    drive::IdentifyObserver quiet;
    // The first identification meets the late reply; the drive may still be
    // working off requests it queued meanwhile during the second. Whenever
    // one succeeds, it names the drive that is there.
    int identified = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        drive::DeviceIdentity id;
        if (drive::identifyDrive(driveLink, id, quiet) != 0) continue;
        ++identified;
        EXPECT_EQ(id.deviceProfile, 1) << "attempt " << attempt;
        EXPECT_EQ(id.idWord, idWord) << "attempt " << attempt;
        EXPECT_EQ(drive::modelName(id.modelIndex, id.brakeVariant != 0), "MOD-B");
        EXPECT_EQ(id.swVersionWord, swVersion) << "attempt " << attempt;
    }
    EXPECT_GE(identified, 2);
}

// From just past the reply window to well past the master's wait: the reply
// lands in the first read, in the quiet wait after the failure, or during the
// next transaction.
INSTANTIATE_TEST_SUITE_P(Wire, LateFirstReply,
                         ::testing::Values(LateCase{150, false}, LateCase{280, false},
                                           LateCase{300, false}, LateCase{320, false},
                                           LateCase{400, false}, LateCase{700, false},
                                           LateCase{280, true}, LateCase{320, true}),
                         nameOf);

}  // namespace
}  // namespace selvane
