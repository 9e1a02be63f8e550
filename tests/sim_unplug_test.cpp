// The unplug-after fault: after N replies the simulated drive's port
// disappears as an unplugged USB adapter does (a hang-up, the device and its
// --link path gone), and comes back at the same path, where the tool's
// reopen finds it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// The tool's side of the line: the port opened at the drive's link path,
// 9600 baud, even parity, and the drive addressed at node 1 in layout 1.
struct ToolSide {
    explicit ToolSide(const std::string& path)
        : opened(serial::openWithLine(link, path, 9600, serial::Parity::Even) == 0) {
        drive.nodeId = 1;
        drive.map.fill(1);
    }
    serial::PosixPortDriver driver;
    serial::SerialLink link{driver};
    drive::DriveLink drive{link};
    bool opened;
};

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
    ToolSide tool(o.linkPath);
    ASSERT_TRUE(tool.opened);
    // Jog + held (the drive's control word reads 0x0084 at rest).
    ASSERT_EQ(tool.drive.write(drive::Reg::controlWord, 0x0085), 0);
    ASSERT_TRUE(eventually([&] { return sim.unplugged(); }));
    const uint16_t positionLow = sim.input(3).value_or(0);
    ASSERT_TRUE(eventually([&] { return sim.input(3).value_or(0) > positionLow + 20; }));
    EXPECT_TRUE(sim.unplugged());
}

// The number of a pseudo-terminal the drive closed (an unplug, a stop) is
// given to no other terminal while the drive exists: a program that lost the
// line and still holds its name and its claim must never find someone else's
// terminal under that name (parallel test runs open terminals all the time).
// The system gives a new terminal the lowest free number, so terminals
// opened and kept open until one has a higher number than the closed line's
// would have met that number had it been free.
std::vector<std::string> terminalsUpTo(const std::string& path) {
    const auto numberOf = [](const std::string& p) {
        return std::stoi(p.substr(p.rfind('/') + 1));
    };
    std::vector<int> open;
    std::vector<std::string> names;
    for (int i = 0; i < 256; ++i) {
        const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[64] = {};
        if (fd < 0 || ::ptsname_r(fd, name, sizeof name) != 0) break;
        open.push_back(fd);
        names.emplace_back(name);
        if (numberOf(name) > numberOf(path)) break;
    }
    for (const int fd : open) ::close(fd);
    return names;
}

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(SimUnplug, TheNumberOfAClosedLineIsNotGivenToAnotherTerminal) {
    testing::TempFolder dir;
    ASSERT_FALSE(dir.path().empty());
    const std::size_t descriptorsBefore = openDescriptors();
    sim::SimOptions o;
    o.linkPath = dir / "drive";
    o.unplugAfter = 1;
    o.replugMs = 600000;  // back at replug()
    auto sim = std::make_unique<sim::SimulatedDrive>(o);
    std::string error;
    ASSERT_TRUE(sim->start(&error)) << error;
    const std::string first = sim->slavePath();
    {
        ToolSide tool(o.linkPath);
        ASSERT_TRUE(tool.opened);
        int32_t value = 0;
        ASSERT_EQ(tool.drive.read(drive::Reg::alarmWord, value), 0);
        ASSERT_TRUE(eventually([&] { return sim->unplugged(); }));
        (void)tool.link.closePort(serial::SerialLink::activePort);  // the line is dead
    }
    for (const std::string& t : terminalsUpTo(first)) EXPECT_NE(t, first) << "after the unplug";

    sim->replug();
    ASSERT_TRUE(eventually([&] { return !sim->unplugged() && exists(o.linkPath); }, 3000ms));
    const std::string second = sim->slavePath();
    sim->stop();
    for (const std::string& t : terminalsUpTo(second)) {
        EXPECT_NE(t, first) << "after the stop";
        EXPECT_NE(t, second) << "after the stop";
    }
    // Once the drive is gone, so are the terminals it kept.
    sim.reset();
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

}  // namespace
}  // namespace selvane
