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
    // The request after the late reply is never answered (late-then-silent).
    bool thenSilent = false;
};

void PrintTo(const LateCase& c, std::ostream* os) {
    *os << c.lateByMs << " ms late" << (c.thenSilent ? " then silent" : "")
        << (c.lineDelay ? " on a line" : "");
}

std::string nameOf(const ::testing::TestParamInfo<LateCase>& info) {
    return "late" + std::to_string(info.param.lateByMs) + "ms" +
           (info.param.thenSilent ? "ThenSilent" : "") + (info.param.lineDelay ? "OnALine" : "");
}

class LateFirstReply : public ::testing::TestWithParam<LateCase> {
protected:
    void SetUp() override {
        sim::SimOptions o;  // layout 1
        o.lateByMs = GetParam().lateByMs;
        o.lineDelay = GetParam().lineDelay;
        o.faults = sim::faultBit(GetParam().thenSilent ? sim::Fault::LateThenSilent
                                                       : sim::Fault::LateOnce);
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

// The first identification meets the late reply, and still names the drive
// that is there; so does every one after it.
TEST_P(LateFirstReply, IdentificationNamesTheDriveThatIsThere) {
    drive::DriveLink driveLink(link);
    driveLink.nodeId = 1;
    drive::IdentifyObserver quiet;
    for (int attempt = 0; attempt < 3; ++attempt) {
        drive::DeviceIdentity id;
        drive::IdentifyTrace trace;
        ASSERT_EQ(drive::identifyDrive(driveLink, id, quiet, &trace), 0)
            << "attempt " << attempt << ": " << drive::describeIdentification(trace);
        EXPECT_EQ(id.deviceProfile, 1) << "attempt " << attempt;
        EXPECT_EQ(id.idWord, idWord) << "attempt " << attempt;
        EXPECT_EQ(drive::modelName(id.modelIndex, id.brakeVariant != 0), "MOD-B");
        EXPECT_EQ(id.swVersionWord, swVersion) << "attempt " << attempt;
    }
}

// From just past the reply window to well past the master's wait: the reply
// lands in the first read, in the quiet wait after the failure, or during the
// next transaction; a drive deaf to the request after its late reply as well.
INSTANTIATE_TEST_SUITE_P(Wire, LateFirstReply,
                         ::testing::Values(LateCase{150, false}, LateCase{280, false},
                                           LateCase{300, false}, LateCase{320, false},
                                           LateCase{400, false}, LateCase{700, false},
                                           LateCase{100, true}, LateCase{250, true},
                                           LateCase{280, true}, LateCase{320, true}),
                         nameOf);

// A drive busy with something else: its first reply comes late, and the
// request after it is never answered. A single transaction cannot tell such
// a late reply from an answer once it comes after the quiet period; the
// identification, which decides the register layout, tells it.
class LateThenSilent : public LateFirstReply {};

TEST_P(LateThenSilent, IdentificationNamesTheDriveThatIsThere) {
    drive::DriveLink driveLink(link);
    driveLink.nodeId = 1;
    drive::IdentifyObserver quiet;
    drive::DeviceIdentity id;
    drive::IdentifyTrace trace;
    ASSERT_EQ(drive::identifyDrive(driveLink, id, quiet, &trace), 0)
        << drive::describeIdentification(trace);
    EXPECT_EQ(id.deviceProfile, 1);
    EXPECT_EQ(id.idWord, idWord);
    EXPECT_EQ(drive::modelName(id.modelIndex, id.brakeVariant != 0), "MOD-B");
    EXPECT_EQ(id.swVersionWord, swVersion);
}

// Into the first read's time-out, into the quiet wait, into the layout-0
// read's window, and past it.
INSTANTIATE_TEST_SUITE_P(Wire, LateThenSilent,
                         ::testing::Values(LateCase{300, true, true}, LateCase{350, true, true},
                                           LateCase{400, true, true}, LateCase{560, true, true},
                                           LateCase{700, true, true}),
                         nameOf);

}  // namespace
}  // namespace selvane
