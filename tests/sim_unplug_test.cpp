// The unplug-after fault: after N replies the simulated drive's port
// disappears as an unplugged USB adapter does (a hang-up, the device and its
// --link path gone), and comes back at the same path, where the tool's
// reopen finds it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "drive/drive_link.h"
#include "eventually.h"
#include "modbus/transaction.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"
#include "test_files.h"

namespace selvane {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

bool exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

TEST(SimUnplug, ThePortVanishesAfterNRepliesAndComesBackAtItsLink) {
    struct Case {
        const char* what;
        int replugMs;
        bool byCall;
    };
    const Case cases[] = {
        {"brought back by a call", 600000, true},
        {"back after --replug-ms", 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempFolder dir;
        ASSERT_FALSE(dir.path().empty());
        sim::SimOptions o;
        o.linkPath = dir / "drive";
        o.unplugAfter = 3;
        o.replugMs = c.replugMs;
        sim::SimulatedDrive sim(o);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;

        serial::PosixPortDriver driver;
        serial::SerialLink link(driver);
        const auto reopen = [&] {
            // The record is released whatever the close of a dead line says.
            (void)link.closePort(serial::SerialLink::activePort);
            return serial::openWithLine(link, o.linkPath, 9600, serial::Parity::Even);
        };
        ASSERT_EQ(reopen(), 0);
        drive::DriveLink drive(link);
        drive.nodeId = 1;
        drive.map.fill(1);
        int32_t value = 0;
        for (int i = 0; i < 3; ++i) ASSERT_EQ(drive.read(drive::Reg::alarmWord, value), 0) << i;

        ASSERT_TRUE(eventually([&] { return !exists(o.linkPath); }));
        const auto vanished = std::chrono::steady_clock::now();
        EXPECT_TRUE(sim.unplugged());
        EXPECT_TRUE(sim.serving());
        // The open port hung up: a failure of the port itself, not a silent drive.
        const int32_t dead = drive.read(drive::Reg::alarmWord, value);
        EXPECT_NE(dead & modbus::amount::ioFailed, 0) << std::hex << dead;
        EXPECT_NE(reopen(), 0);

        if (c.byCall) sim.replug();
        ASSERT_TRUE(eventually([&] { return exists(o.linkPath); }, 3000ms));
        if (!c.byCall) {
            EXPECT_GE(std::chrono::steady_clock::now() - vanished, 250ms) << "back too soon";
        }
        ASSERT_TRUE(eventually([&] { return !sim.unplugged(); }));
        ASSERT_EQ(reopen(), 0);
        // Once only: more than N replies on the new port.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(drive.read(drive::Reg::alarmWord, value), 0) << i;
        EXPECT_TRUE(exists(o.linkPath));
        sim.stop();
        EXPECT_FALSE(exists(o.linkPath));
    }
}

// A drive that moves on keeps moving while its adapter is away.
TEST(SimUnplug, TheAxisKeepsItsTimeWhileUnplugged) {
    testing::TempFolder dir;
    ASSERT_FALSE(dir.path().empty());
    sim::SimOptions o;
    o.linkPath = dir / "drive";
    o.unplugAfter = 1;
    o.replugMs = 1500;
    sim::SimulatedDrive sim(o);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    serial::PosixPortDriver driver;
    serial::SerialLink link(driver);
    ASSERT_EQ(serial::openWithLine(link, o.linkPath, 9600, serial::Parity::Even), 0);
    drive::DriveLink drive(link);
    drive.nodeId = 1;
    drive.map.fill(1);
    // Jog + held (the drive's control word reads 0x0084 at rest).
    ASSERT_EQ(drive.write(drive::Reg::controlWord, 0x0085), 0);
    ASSERT_TRUE(eventually([&] { return sim.unplugged(); }));
    const uint16_t positionLow = sim.input(3).value_or(0);
    ASSERT_TRUE(eventually([&] { return sim.input(3).value_or(0) > positionLow + 20; }));
    EXPECT_TRUE(sim.unplugged());
}

}  // namespace
}  // namespace selvane
