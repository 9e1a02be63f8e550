// Two programs of ours on one port: started together, one started while the
// other runs, during the window's connect search, or while a lost line waits
// to be opened again. Exactly one talks to the drive; the other is refused
// before it sends anything, and says who has the port. The drive is the
// simulated one at real line timing; the programs are selvane-cli processes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli_child.h"
#include "deadline.h"
#include "form_fixture.h"
#include "serial/open_line.h"
#include "sim/simulated_drive.h"

namespace selvane {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::eventually;
using testing::readAll;
using testing::spawnCli;
using testing::waitExit;

// The identification of a layout-1 drive that answers in time: its word,
// then its software version.
const std::vector<sim::LoggedRequest> kIdentification = {{4, 17, 1, {}, true, 0},
                                                         {4, 16, 1, {}, true, 0}};

// The programs that talk to the drive are given a reply margin: these tests
// are about who holds the port, and a busy machine that wakes the simulated
// drive late must not make the one that holds it give up the drive.
const std::string kMargin[2] = {"--reply-margin", "1000"};

std::unique_ptr<sim::SimulatedDrive> startDrive(sim::SimOptions o = {}) {
    o.lineDelay = true;
    auto drive = std::make_unique<sim::SimulatedDrive>(std::move(o));
    std::string error;
    EXPECT_TRUE(drive->start(&error)) << error;
    return drive;
}

std::string thisProgram() {
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    return name;
}

struct Finished {
    int status = -1;
    std::string err;
};

Finished finish(const Child& c, std::chrono::milliseconds timeout = 10000ms) {
    Finished f;
    f.status = waitExit(c.pid, timeout);
    f.err = readAll(c.err);
    return f;
}

std::string refusedBy(const std::string& program, pid_t pid) {
    return "for itself alone: " + program + " (pid " + std::to_string(pid) + ")";
}

// Started at the same moment, again and again: one identifies the drive,
// the other is refused naming it, and the drive hears one identification.
// A busy machine may start the second only after the first has ended: then
// both identify the drive, one after the other, never at once.
TEST(TwoPrograms, StartedTogetherExactlyOneTalks) {
    auto drive = startDrive();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        drive->clearTraffic();
        const std::vector<std::string> args = {"--port", drive->portPath(), kMargin[0], kMargin[1],
                                               "identify"};
        const Child a = spawnCli(args);
        const Child b = spawnCli(args);
        ASSERT_GT(a.pid, 0);
        ASSERT_GT(b.pid, 0);
        const Finished fa = finish(a);
        const Finished fb = finish(b);
        EXPECT_EQ(drive->overlaps(), 0);
        if (fa.status == 0 && fb.status == 0) {
            std::vector<sim::LoggedRequest> twice = kIdentification;
            twice.insert(twice.end(), kIdentification.begin(), kIdentification.end());
            EXPECT_EQ(drive->traffic(), twice);
            continue;
        }
        ASSERT_EQ((fa.status == 0) + (fb.status == 0), 1) << fa.err << fb.err;
        const Finished& loser = fa.status == 0 ? fb : fa;
        const pid_t winner = fa.status == 0 ? a.pid : b.pid;
        EXPECT_EQ(loser.status, 1);
        EXPECT_NE(loser.err.find(refusedBy("selvane-cli", winner)), std::string::npos) << loser.err;
        EXPECT_EQ(drive->traffic(), kIdentification);
        EXPECT_EQ(drive->overlaps(), 0);
    }
}

// A second program started at any moment while the first watches the drive
// (between its start and its end, a second apart at most) is refused.
TEST(TwoPrograms, StartedWhileTheOtherRunsIsRefused) {
    auto drive = startDrive();
    const Child watching =
        spawnCli({"--port", drive->portPath(), kMargin[0], kMargin[1], "watch", "--count", "40"});
    ASSERT_GT(watching.pid, 0);
    // Each late-comer starts once the watch has made a few more requests.
    for (const std::size_t requests : {2u, 8u, 20u, 40u, 80u}) {
        SCOPED_TRACE(requests);
        if (!eventually([&] { return drive->traffic().size() >= requests; }, 10000ms)) {
            const std::size_t heard = drive->traffic().size();
            const Finished stalled = finish(watching, 0ms);
            FAIL() << "the watch made " << heard << " requests; it said: " << stalled.err;
        }
        const Finished late = finish(spawnCli({"--port", drive->portPath(), "identify"}));
        EXPECT_EQ(late.status, 1);
        EXPECT_NE(late.err.find(refusedBy("selvane-cli", watching.pid)), std::string::npos)
            << late.err;
    }
    EXPECT_EQ(finish(watching, 20000ms).status, 0);
    EXPECT_EQ(drive->overlaps(), 0);
    EXPECT_EQ(drive->badCrcFrames(), 0);
}

// The window's connect search changes the line five times; a program started
// at any of its attempts is refused, and the drive is found all the same.
TEST(TwoPrograms, StartedDuringTheWindowsConnectSearchIsRefused) {
    testing::FormFixture f;
    sim::SimOptions o;
    o.baud = 19200;
    o.parity = sim::Parity::Odd;  // found at the sixth attempt
    o.lineDelay = true;
    f.startDrive(o);
    f.form.FormCreate(1033);
    const std::string path = f.sim->portPath();
    std::vector<Child> lateComers;
    std::string attempt;
    int showings = 0;
    f.view.onText = [&](ui::Control c, const std::string& text) {
        // Each attempt shows "Trying 9600 baud, EVEN (1 of 6) ..." before the
        // port is opened and again once it is set up. Before the first open
        // nobody holds the port yet, and a program started then may fairly
        // win it: the first late-comer starts once the window has the port.
        // The later ones start before their attempt's open, while the window
        // holds the port between two line settings.
        if (c != ui::Control::Label_connectDetail || text.rfind("Trying", 0) != 0) return;
        showings = text == attempt ? showings + 1 : 1;
        attempt = text;
        const bool first = lateComers.empty();
        if (first ? showings != 2 : showings != 1) return;
        lateComers.push_back(
            spawnCli({"--port", path, "--baud", "19200", "--parity", "odd", "identify"}));
    };
    {
        const testing::Deadline deadline(30s, "connection search");
        f.form.connectionSearch().Button_enterCOMClick();
    }
    f.view.onText = nullptr;
    EXPECT_EQ(f.form.navigation().currentPage(), form::page::main);
    ASSERT_EQ(lateComers.size(), 6u);
    for (const Child& c : lateComers) {
        const Finished late = finish(c);
        EXPECT_EQ(late.status, 1);
        EXPECT_NE(late.err.find(refusedBy(thisProgram(), ::getpid())), std::string::npos)
            << late.err;
    }
    EXPECT_EQ(f.sim->overlaps(), 0);
    // Released on purpose: the next program gets the port.
    f.form.connection().disconnect();
    EXPECT_EQ(finish(spawnCli({"--port", path, "--baud", "19200", "--parity", "odd", kMargin[0],
                               kMargin[1], "identify"}))
                  .status,
              0);
}

// A line gone with its adapter is closed so that the device can come back,
// and opened again: a program started in between is refused.
TEST(TwoPrograms, StartedWhileALostLineWaitsToBeOpenedAgainIsRefused) {
    auto drive = startDrive();
    serial::PosixPortDriver driver;
    serial::SerialLink link(driver);
    constexpr int port = serial::SerialLink::activePort;
    ASSERT_EQ(serial::openWithLine(link, drive->portPath(), 9600, serial::Parity::Even), 0);
    ASSERT_EQ(link.closeLostLine(port), 0);
    const Finished late = finish(spawnCli({"--port", drive->portPath(), "identify"}));
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.err.find(refusedBy(thisProgram(), ::getpid())), std::string::npos) << late.err;
    EXPECT_TRUE(drive->traffic().empty());

    ASSERT_EQ(serial::openWithLine(link, drive->portPath(), 9600, serial::Parity::Even), 0);
    ASSERT_EQ(link.closePort(port), 0);
    EXPECT_EQ(
        finish(spawnCli({"--port", drive->portPath(), kMargin[0], kMargin[1], "identify"})).status,
        0);
    EXPECT_EQ(drive->traffic(), kIdentification);
}

}  // namespace
}  // namespace selvane
