// selvane-cli's drive commands against the simulated drive: their output,
// exit status and the requests the drive received. Register addresses of
// layout 1 and the bit names as the drive and the window document them.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "cli_capture.h"
#include "cli_child.h"
#include "eventually.h"
#include "sim/simulated_drive.h"
#include "test_files.h"

namespace selvane::cli {
namespace {

using namespace std::chrono_literals;
using sim::LoggedRequest;
using testing::Child;
using testing::cliPath;
using testing::eventually;
using testing::readAll;
using testing::spawnCli;
using testing::waitExit;

// Layout 1 holding registers.
constexpr uint16_t kPulsePerRev = 0;
constexpr uint16_t kAcceleration = 7;
constexpr uint16_t kDeceleration = 8;
constexpr uint16_t kDeltaSpacePos = 9;   // 9..10
constexpr uint16_t kDeltaSpaceNeg = 11;  // 11..12
constexpr uint16_t kJogSpeed = 13;
constexpr uint16_t kWorkSpeed = 14;
constexpr uint16_t kPreset = 18;  // 18..19
constexpr uint16_t kSerialControl = 41;
constexpr uint16_t kControlWord = 42;
constexpr uint16_t kTarget = 43;  // 43..44
// Input registers of both layouts.
constexpr uint16_t kAlarmWord = 0;
constexpr uint16_t kStatusWord = 1;
constexpr uint16_t kRunning = 1U << 6;

bool isWrite(const LoggedRequest& r) { return r.function == 6 || r.function == 16; }

std::vector<uint16_t> controlWordWrites(const std::vector<LoggedRequest>& traffic) {
    std::vector<uint16_t> words;
    for (const LoggedRequest& r : traffic)
        if (r.function == 6 && r.start == kControlWord && !r.values.empty())
            words.push_back(r.values[0]);
    return words;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class CliDrive : public ::testing::Test, protected testing::CliCapture {
protected:
    // A drive that moves briskly: 4000 pulse/s reached in a tenth of a second,
    // within what its motor does (3000 rpm through a 48:1 gearbox at 4096
    // pulses per revolution, which its encoder gives: 4266 pulse/s), so that
    // the drive takes the setup when a command commits it.
    void startDrive(sim::SimOptions o = {}, sim::DriveTime time = sim::DriveTime::Real) {
        drive = std::make_unique<sim::SimulatedDrive>(std::move(o), time);
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
        for (const auto& [reg, value] : {std::pair<uint16_t, uint16_t>{kPulsePerRev, 4096},
                                         {kAcceleration, 50000},
                                         {kDeceleration, 50000},
                                         {kWorkSpeed, 4000},
                                         {kJogSpeed, 2000}})
            ASSERT_TRUE(drive->setHolding(reg, value));
    }
    void setHolding32(uint16_t reg, int32_t value) {
        ASSERT_TRUE(
            drive->setHolding(reg, static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16)));
        ASSERT_TRUE(drive->setHolding(reg + 1, static_cast<uint16_t>(value & 0xFFFF)));
    }
    int runWith(std::vector<std::string> argv, const std::atomic<bool>* stop = nullptr) {
        argv.insert(argv.begin(), {"--port", drive->portPath()});
        return runCli(argv, stop);
    }
    std::unique_ptr<sim::SimulatedDrive> drive;
};

TEST_F(CliDrive, StatusPrintsTheValuesAndNamesTheSetBits) {
    struct Case {
        const char* what;
        int profile;
        const char* lang;
        uint16_t temperatureRegister;
        const char* expected;
    };
    // Position -100, speed -10, current 200; status bits 0, 3, 5, 6, 8;
    // alarm bits 5, 6, 14. Layout 1's temperature register 0xFF19 is a motor
    // at -1 and electronics at 25 degC; layout 0's 0xFFE7 one value, -25.
    const Case cases[] = {
        {"layout 1 in English", 1, "en", 7,
         "position -100\nspeed -10\ncurrent 200\ntemperature -1 25\n"
         "status 0x0169 Axis in position, SW Limit switch +, Alarm occurred, Axis running, "
         "Target position reached\n"
         "alarm 0x4060 Target not valid, Emergency, Hall sequence\n"},
        {"layout 1 in Italian", 1, "it", 7,
         "position -100\nspeed -10\ncurrent 200\ntemperature -1 25\n"
         "status 0x0169 Asse in posizione, Finecorsa SW+, Allarme in corso, Asse in movimento, "
         "Target raggiunto\n"
         "alarm 0x4060 Target non valido, Emergenza, Sequenza Hall\n"},
        {"layout 0", 0, "en", 8,
         "position -100\nspeed -10\ncurrent 200\ntemperature -25\n"
         "status 0x0169 Axis in position, SW Limit switch +, Alarm occurred, Axis running, "
         "Target position reached\n"
         "alarm 0x4060 Target not valid, Emergency, Hall sequence\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimOptions o;
        o.profile = c.profile;
        // The drive's clock stands still: the registers keep what is set here.
        startDrive(o, sim::DriveTime::Manual);
        const uint16_t currentRegister = c.profile == 1 ? 11 : 7;
        for (const auto& [reg, value] : {std::pair<uint16_t, uint16_t>{2, 0xFFFF},
                                         {3, 0xFF9C},
                                         {4, 0xFFF6},
                                         {currentRegister, 200},
                                         {kStatusWord, 0x0169},
                                         {kAlarmWord, 0x4060}})
            ASSERT_TRUE(drive->setInput(reg, value));
        ASSERT_TRUE(drive->setInput(c.temperatureRegister, c.profile == 1 ? 0xFF19 : 0xFFE7));
        EXPECT_EQ(runWith({"--lang", c.lang, "status"}), 0) << err.str();
        EXPECT_EQ(out.str(), c.expected);
        EXPECT_EQ(err.str(), "");
    }
}

TEST_F(CliDrive, MoveWritesTheTargetStartsAndWaitsForIt) {
    startDrive();
    EXPECT_EQ(runWith({"move", "-2500"}), 0) << err.str();
    EXPECT_EQ(out.str(), "position -2500\n");
    const auto traffic = drive->traffic();
    const auto target = std::find_if(traffic.begin(), traffic.end(), [](const LoggedRequest& r) {
        return r.function == 16 && r.start == kTarget;
    });
    ASSERT_NE(target, traffic.end());
    EXPECT_EQ(target->values, (std::vector<uint16_t>{0xFFFF, 0xF63C}));
    // After the target: its commit (store bit 9), then the start pulse (bit 6).
    std::vector<uint16_t> writes;
    for (auto r = target; r != traffic.end(); ++r)
        if (r->function == 6 && r->start == kControlWord) writes.push_back(r->values[0]);
    EXPECT_EQ(writes, (std::vector<uint16_t>{0x0284, 0x0084, 0x00C4, 0x0084}));

    // Already there: nothing started.
    drive->clearTraffic();
    EXPECT_EQ(runWith({"move", "-2500"}), 0) << err.str();
    EXPECT_EQ(out.str(), "position -2500\n");
    for (uint16_t w : controlWordWrites(drive->traffic())) EXPECT_EQ(w & 0x0040, 0);
}

// The window: within both software limits and half the model's position range
// around the preset. The default drive is model 1 (1024 revolutions).
TEST_F(CliDrive, MoveRefusesATargetOutsideTheWindowAndWritesNothing) {
    struct Case {
        uint16_t pulsePerRev;
        int32_t target;
        const char* window;  // empty: accepted
    };
    // Preset 500, delta spaces 3000 / 2000: limits 3500 and -1500. With 100
    // pulses per revolution the range (500 ± 51200) is wider; with 2 it is
    // 500 - 1023 .. 500 + 1023.
    const Case cases[] = {
        {100, 3501, "-1500..3500"}, {100, -1501, "-1500..3500"}, {100, 3500, ""},
        {2, 1524, "-523..1523"},    {2, -524, "-523..1523"},     {2, -523, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pulsePerRev) + " pulses per revolution, target " +
                     std::to_string(c.target));
        startDrive();
        ASSERT_TRUE(drive->setHolding(kPulsePerRev, c.pulsePerRev));
        setHolding32(kPreset, 500);
        setHolding32(kDeltaSpacePos, 3000);
        setHolding32(kDeltaSpaceNeg, 2000);
        const int status = runWith({"move", std::to_string(c.target)});
        if (*c.window == '\0') {
            EXPECT_EQ(status, 0) << err.str();
            EXPECT_EQ(out.str(), "position " + std::to_string(c.target) + "\n");
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err.str(), "move: target " + std::to_string(c.target) +
                                 " is outside the target window " + c.window +
                                 "; nothing written\n");
        for (const LoggedRequest& r : drive->traffic()) EXPECT_FALSE(isWrite(r)) << r.start;
    }
}

TEST_F(CliDrive, MoveThatTimesOutStopsTheAxis) {
    startDrive();
    ASSERT_TRUE(drive->setHolding(kWorkSpeed, 100));
    EXPECT_EQ(runWith({"move", "50000", "--timeout", "1"}), 1);
    EXPECT_EQ(err.str(), "move: the target was not reached within 1 s; the axis was stopped\n");
    const auto writes = controlWordWrites(drive->traffic());
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(std::vector<uint16_t>(writes.end() - 2, writes.end()),
              (std::vector<uint16_t>{0x0080, 0x0084}));
    EXPECT_TRUE(
        eventually([&] { return (drive->input(kStatusWord).value_or(0) & kRunning) == 0; }));
}

TEST_F(CliDrive, MoveUnderAStandingAlarmFails) {
    startDrive();
    ASSERT_EQ(runWith({"move", "300"}), 0) << err.str();
    ASSERT_EQ(runWith({"emergency"}), 0) << err.str();
    drive->clearTraffic();
    EXPECT_EQ(runWith({"move", "900"}), 1);
    EXPECT_EQ(err.str(),
              "move: the drive reports an alarm: 0x0040 Emergency; nothing written (clear it "
              "with reset first)\n");
    EXPECT_EQ(out.str(), "");
    // Refused before anything was written: no target, no commit, no pulse.
    for (const sim::LoggedRequest& r : drive->traffic())
        EXPECT_TRUE(r.function == 3 || r.function == 4) << "function " << int(r.function);
}

TEST_F(CliDrive, JogMovesAndLeavesNoJogBitSet) {
    startDrive();
    EXPECT_EQ(runWith({"jog", "+", "300"}), 0) << err.str();
    const auto l = lines(out.str());
    ASSERT_EQ(l.size(), 1u) << out.str();
    int position = 0;
    ASSERT_EQ(std::sscanf(l[0].c_str(), "position %d", &position), 1) << l[0];
    EXPECT_GT(position, 100);
    EXPECT_EQ(drive->holding(kControlWord).value_or(0xFFFF) & 0x0003, 0);
    EXPECT_EQ(controlWordWrites(drive->traffic()), (std::vector<uint16_t>{0x0085, 0x0084}));

    EXPECT_EQ(runWith({"jog", "-", "300"}), 0) << err.str();
    int back = 0;
    ASSERT_EQ(std::sscanf(out.str().c_str(), "position %d", &back), 1) << out.str();
    EXPECT_LT(back, position);
}

// The commands keep the options the drive's control word holds: incremental
// jog, watchdog, axis torque released, OUT 1 and the auto brake disabled stay
// as they are through a stop pulse.
TEST_F(CliDrive, StopKeepsTheOptionsTheDriveHolds) {
    struct Case {
        uint16_t before;
        std::vector<uint16_t> writes;
    };
    const Case cases[] = {
        {0x0084, {0x0080, 0x0084}},
        {0x7194, {0x7190, 0x7194}},
        // A jog bit left set by someone else is cleared with the stop.
        {0x0085, {0x0080, 0x0084}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        startDrive();
        ASSERT_TRUE(drive->setHolding(kControlWord, c.before));
        EXPECT_EQ(runWith({"stop"}), 0) << err.str();
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(controlWordWrites(drive->traffic()), c.writes);
    }
}

TEST_F(CliDrive, EmergencyResetAndPreset) {
    startDrive();
    EXPECT_EQ(runWith({"emergency"}), 0) << err.str();
    EXPECT_TRUE(eventually([&] { return drive->input(kAlarmWord) == 0x0040; }));
    // A later stop keeps the emergency standing.
    EXPECT_EQ(runWith({"stop"}), 0) << err.str();
    EXPECT_EQ(drive->holding(kControlWord).value_or(0) & 0x0080, 0);

    EXPECT_EQ(runWith({"reset"}), 0) << err.str();
    EXPECT_EQ(out.str(), "status 0x0005 Axis in position, Axis enable\nalarm 0x0000\n");
    EXPECT_EQ(drive->input(kAlarmWord), 0);

    setHolding32(kPreset, -4000);
    EXPECT_EQ(runWith({"preset"}), 0) << err.str();
    const auto l = lines(out.str());
    ASSERT_EQ(l.size(), 3u) << out.str();
    EXPECT_EQ(l[2], "position -4000");
}

TEST_F(CliDrive, AFieldbusDriveWithoutSerialAuthorityIsNotCommanded) {
    sim::SimOptions o;
    o.idWord = 0x3432;  // model class 3, EtherCAT, gear code 3
    for (const std::string command : {"stop", "emergency", "reset", "jog", "move"}) {
        SCOPED_TRACE(command);
        startDrive(o);
        std::vector<std::string> argv = {command};
        if (command == "jog") argv = {"jog", "+", "100"};
        if (command == "move") argv = {"move", "100"};
        EXPECT_EQ(runWith(argv), 1);
        EXPECT_NE(err.str().find("the fieldbus has command authority"), std::string::npos)
            << err.str();
        for (const LoggedRequest& r : drive->traffic()) EXPECT_FALSE(isWrite(r)) << r.start;
    }
    // The preset is no motion button: the window offers it whoever commands.
    startDrive(o);
    EXPECT_EQ(runWith({"preset"}), 0) << err.str();
    startDrive(o);
    ASSERT_TRUE(drive->setHolding(kSerialControl, 2));
    EXPECT_EQ(runWith({"stop"}), 0) << err.str();
    EXPECT_EQ(controlWordWrites(drive->traffic()), (std::vector<uint16_t>{0x0080, 0x0084}));
}

TEST_F(CliDrive, WatchReadsWhatATickReadsAndWritesNothing) {
    startDrive();
    EXPECT_EQ(runWith({"watch", "--count", "10"}), 0) << err.str();
    const auto l = lines(out.str());
    ASSERT_EQ(l.size(), 10u) << out.str();
    // The first tick reads the current, speed comes with the second.
    EXPECT_EQ(l[0], "0 - 150 0x0005 0x0000");
    EXPECT_EQ(l[1], "0 0 150 0x0005 0x0000");
    // The extra reads: current, speed, current, speed, temperatures, current,
    // speed, current, none, then speed again. In layout 1 speed is input 4,
    // current 11 and the temperature 7.
    std::string extras;
    for (const LoggedRequest& r : drive->traffic()) {
        EXPECT_FALSE(isWrite(r));
        if (r.function != 4) continue;
        if (r.start == 4) extras += 'S';
        if (r.start == 11) extras += 'C';
        if (r.start == 7) extras += 'T';
    }
    EXPECT_EQ(extras, "CSCSTCSCS");
}

TEST_F(CliDrive, WatchRidesThroughASilentDrive) {
    startDrive();
    // Silent from the sixth tick on until a position read went unanswered.
    std::thread silence([&] {
        EXPECT_TRUE(eventually([&] { return drive->traffic().size() >= 20; }));
        drive->setFaults(sim::faultBit(sim::Fault::Silent));
        EXPECT_TRUE(eventually(
            [&] {
                const auto t = drive->traffic();
                return std::any_of(t.begin(), t.end(), [](const LoggedRequest& r) {
                    return r.function == 4 && r.start == 2 && !r.answered;
                });
            },
            5000ms));
        drive->setFaults(0);
    });
    EXPECT_EQ(runWith({"watch", "--count", "25"}), 0) << err.str();
    silence.join();
    EXPECT_NE(err.str().find("watch: the drive does not answer"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("watch: the drive answers again"), std::string::npos) << err.str();
    EXPECT_LT(lines(out.str()).size(), 25u) << out.str();
}

// The adapter is pulled out under a watch and comes back at the same path:
// the watch says so, opens the port again by its name, says when the drive
// answers again, and goes on printing lines.
TEST_F(CliDrive, WatchRidesThroughAnUnpluggedAdapter) {
    const testing::TempFolder dir;
    ASSERT_FALSE(dir.path().empty());
    sim::SimOptions o;
    o.linkPath = dir / "port";
    o.unplugAfter = 20;  // five ticks
    o.replugMs = 1000;
    startDrive(o);
    EXPECT_EQ(runWith({"watch", "--count", "40"}), 0) << err.str();
    const std::string said = err.str();
    const auto lost = said.find("watch: the drive does not answer");
    const auto reopened = said.find("watch: port " + o.linkPath + " opened again");
    const auto back = said.find("watch: the drive answers again");
    ASSERT_NE(lost, std::string::npos) << said;
    ASSERT_NE(reopened, std::string::npos) << said;
    ASSERT_NE(back, std::string::npos) << said;
    EXPECT_LT(lost, reopened);
    EXPECT_LT(reopened, back);
    // Lines before the unplug and after the return.
    EXPECT_GE(lines(out.str()).size(), 6u) << out.str();
    EXPECT_TRUE(drive->serving());
    drive->stop();
}

// A jog release that the drive does not confirm (it went silent after the
// press) is sent again for up to 2 s: a drive that answers again within them
// gets it and the command ends well; one that stays silent leaves the command
// ending with 1 and saying that the axis may still move.
TEST_F(CliDrive, AJogReleaseIsRetriedForTwoSecondsThenTheCommandSaysTheAxisMayMove) {
    for (const bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack ? "the drive answers again" : "the drive stays silent");
        startDrive();
        std::thread silence([&] {
            // Silent once the press is written, for 800 ms or for good.
            EXPECT_TRUE(eventually(
                [&] {
                    const auto words = controlWordWrites(drive->traffic());
                    return std::any_of(words.begin(), words.end(),
                                       [](uint16_t w) { return (w & 0x0001) != 0; });
                },
                5000ms));
            drive->setFaults(sim::faultBit(sim::Fault::Silent));
            if (!comesBack) return;
            std::this_thread::sleep_for(800ms);
            drive->setFaults(0);
        });
        const auto start = std::chrono::steady_clock::now();
        const int status = runWith({"jog", "+", "100"});
        const auto took = std::chrono::steady_clock::now() - start;
        silence.join();
        const std::string said = err.str();
        EXPECT_NE(said.find("jog: the jog release was not confirmed by the drive ("),
                  std::string::npos)
            << said;
        if (comesBack) {
            EXPECT_EQ(status, 0) << said;
            EXPECT_NE(said.find("jog: the jog release was confirmed by the drive"),
                      std::string::npos)
                << said;
            EXPECT_EQ(drive->holding(kControlWord).value_or(0xFFFF) & 0x0003, 0);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_NE(said.find("jog: the jog release was not confirmed by the drive within 2 s: "
                                "the axis may still move; press STOP or EMERGENCY on the machine"),
                      std::string::npos)
                << said;
            EXPECT_GE(took, 2000ms);
            EXPECT_LT(took, 5000ms);
            // The drive, silent, never took it.
            EXPECT_EQ(drive->holding(kControlWord).value_or(0) & 0x0001, 1);
            drive->setFaults(0);
        }
    }
}

// The program given SIGHUP (a closed terminal, a dropped remote login), and
// every other signal it takes as Ctrl-C, in the middle of a jog: the axis is
// stopped and no jog bit is left set.
TEST_F(CliDrive, EachInterruptSignalStopsAJog) {
    for (const int signal : {SIGHUP, SIGTERM, SIGQUIT, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        startDrive();
        const Child child = spawnCli({"--port", drive->portPath(), "jog", "+", "60000"});
        ASSERT_GT(child.pid, 0) << cliPath();
        if (!eventually(
                [&] {
                    const auto words = controlWordWrites(drive->traffic());
                    return std::any_of(words.begin(), words.end(),
                                       [](uint16_t w) { return (w & 0x0001) != 0; });
                },
                5000ms)) {
            kill(child.pid, SIGKILL);
            waitExit(child.pid);
            FAIL() << "no jog: " << readAll(child.err);
        }
        ASSERT_TRUE(eventually(
            [&] { return (drive->input(kStatusWord).value_or(0) & kRunning) != 0; }, 3000ms));
        drive->clearTraffic();
        ASSERT_EQ(kill(child.pid, signal), 0);
        EXPECT_EQ(waitExit(child.pid), exitInterrupted);
        const std::string stderrText = readAll(child.err);
        EXPECT_NE(stderrText.find("jog: interrupted; the axis was stopped"), std::string::npos)
            << stderrText;
        const auto writes = controlWordWrites(drive->traffic());
        ASSERT_GE(writes.size(), 2U);
        EXPECT_EQ(std::vector<uint16_t>(writes.end() - 2, writes.end()),
                  (std::vector<uint16_t>{0x0080, 0x0084}));
        EXPECT_EQ(drive->holding(kControlWord).value_or(0xFFFF) & 0x0003, 0);
        EXPECT_TRUE(eventually(
            [&] { return (drive->input(kStatusWord).value_or(kRunning) & kRunning) == 0; },
            3000ms));
    }
}

// ---------------------------------------------------------------------------
// Ctrl-C, sent to the program as SIGINT.

TEST_F(CliDrive, CtrlCStopsAMoveOrAJogAndEndsAWatchWithoutAWrite) {
    struct Case {
        std::vector<std::string> args;
        // Seen in the traffic when the command is under way.
        std::function<bool(const std::vector<LoggedRequest>&)> underWay;
        bool stops;
    };
    const auto writesWith = [](uint16_t bits) {
        return [bits](const std::vector<LoggedRequest>& t) {
            for (uint16_t w : controlWordWrites(t))
                if ((w & bits) == bits) return true;
            return false;
        };
    };
    const Case cases[] = {
        {{"move", "100000"}, writesWith(0x0040), true},
        {{"jog", "-", "60000"}, writesWith(0x0002), true},
        {{"watch"}, [](const std::vector<LoggedRequest>& t) { return t.size() >= 12; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        startDrive();
        ASSERT_TRUE(drive->setHolding(kWorkSpeed, 500));
        ASSERT_TRUE(drive->setHolding(kJogSpeed, 500));
        std::vector<std::string> args = {"--port", drive->portPath()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Child child = spawnCli(args);
        ASSERT_GT(child.pid, 0) << cliPath();
        ASSERT_TRUE(eventually([&] { return c.underWay(drive->traffic()); }, 5000ms));
        drive->clearTraffic();
        ASSERT_EQ(kill(child.pid, SIGINT), 0);
        EXPECT_EQ(waitExit(child.pid), exitInterrupted);
        const std::string stderrText = readAll(child.err);
        const auto traffic = drive->traffic();
        if (c.stops) {
            EXPECT_NE(stderrText.find("interrupted; the axis was stopped"), std::string::npos)
                << stderrText;
            const auto writes = controlWordWrites(traffic);
            ASSERT_GE(writes.size(), 2U);
            // A stop pulse (bit 2 low, then high), no jog bit in either write.
            EXPECT_EQ(std::vector<uint16_t>(writes.end() - 2, writes.end()),
                      (std::vector<uint16_t>{0x0080, 0x0084}));
            EXPECT_TRUE(eventually(
                [&] { return (drive->input(kStatusWord).value_or(kRunning) & kRunning) == 0; },
                3000ms));
            EXPECT_EQ(drive->holding(kControlWord).value_or(0xFFFF) & 0x0003, 0);
        } else {
            for (const LoggedRequest& r : traffic) EXPECT_FALSE(isWrite(r)) << r.start;
        }
    }
}

}  // namespace
}  // namespace selvane::cli
