// The simulated drive's axis end to end: the tool's motion commands and live
// readings over a pseudo-terminal, the drive's clock advanced by the test, so
// that every move takes milliseconds. Status and alarm bits as the drive
// documents them:
//   status 0 in position, 2 axis enable, 3 / 4 software limit + / -,
//          5 alarm occurred, 6 running, 7 executing, 8 target reached
//   alarm  6 emergency
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drive/command_word.h"
#include "drive/identification.h"
#include "drive/live_readings.h"
#include "drive/motion_commands.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"

namespace selvane {
namespace {

constexpr uint16_t inPosition = 1U << 0;
constexpr uint16_t axisEnable = 1U << 2;
constexpr uint16_t limitPos = 1U << 3;
constexpr uint16_t limitNeg = 1U << 4;
constexpr uint16_t alarmOccurred = 1U << 5;
constexpr uint16_t running = 1U << 6;
constexpr uint16_t executing = 1U << 7;
constexpr uint16_t targetReached = 1U << 8;
constexpr uint16_t emergencyAlarm = 1U << 6;

constexpr uint16_t controlWordRegister = 42;

// A drive on its own pseudo-terminal whose clock only the test advances, the
// tool's link identified on it, its live readings and motion commands. The
// commands' 10 ms pauses are drive time too.
class AxisOnTheLine {
public:
    explicit AxisOnTheLine(sim::SimOptions options)
        : sim(options, sim::DriveTime::Manual),
          commands(drive, [this](uint32_t ms) { sim.advance(ms); }) {
        std::string error;
        started = sim.start(&error);
        EXPECT_TRUE(started) << error;
        if (!started) return;
        EXPECT_EQ(serial::openWithLine(link, sim.portPath(), 9600, serial::Parity::Even), 0);
        drive.nodeId = 1;
        drive::IdentifyObserver quiet;
        identified = drive::identifyDrive(drive, identity, quiet) == 0;
        EXPECT_TRUE(identified);
        commands.masks = drive::commandMasksFor(identity.deviceProfile);
    }

    bool ready() const { return started && identified; }

    // The drive's time passes, then the tool reads what a polling tick reads.
    void run(uint32_t ms) {
        sim.advance(ms);
        EXPECT_EQ(live.readPosition(), 0);
        EXPECT_EQ(live.readStatusWord(), 0);
        EXPECT_EQ(live.readAlarmWord(), 0);
    }
    int32_t position() const { return live.actualPosition(); }
    uint16_t status() const { return live.statusWord(); }
    int16_t speed() {
        int16_t s = 0;
        EXPECT_EQ(live.readSpeed(s), 0);
        return s;
    }
    // Runs in steps of 100 ms until the status shows the bits (60 s at
    // most), then reads position and alarms too.
    bool runUntil(uint16_t bits) {
        for (int i = 0; i < 600; ++i) {
            sim.advance(100);
            EXPECT_EQ(live.readStatusWord(), 0);
            if ((status() & bits) == bits) {
                run(0);
                return true;
            }
        }
        return false;
    }
    // What the alarm reset and the preset read between their writes.
    drive::MotionCommands::ReadBack readBack() {
        return [this] {
            sim.advance(10);
            EXPECT_EQ(live.readStatusWord(), 0);
            EXPECT_EQ(live.readAlarmWord(), 0);
        };
    }

    // The drive's time is the test's, so no test here is about the reply
    // window: a reply may take a second, as the simulator's thread may wait
    // that long for the processor on a busy machine.
    class PatientDriver : public serial::PosixPortDriver {
        uint32_t replyAllowanceMs(serial::Handle) override { return 1000; }
    };

    sim::SimulatedDrive sim;
    PatientDriver driver;
    serial::SerialLink link{driver};
    drive::DriveLink drive{link};
    drive::DeviceIdentity identity;
    drive::LiveReadings live{drive};
    drive::MotionCommands commands;
    bool started = false;
    bool identified = false;
};

// Layout 1 with no fieldbus (its default), and layout 0 with none either
// (identification word 0x0002: model 0, interface 0, hardware 2).
sim::SimOptions layout(int profile) {
    sim::SimOptions o;
    o.profile = profile;
    if (profile == 0) o.idWord = 0x0002;
    return o;
}

class SimAxis : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(BothLayouts, SimAxis, ::testing::Values(1, 0),
                         [](const auto& p) { return "layout" + std::to_string(p.param); });

TEST_P(SimAxis, AHeldJogMovesAtTheJogSpeedAndItsReleaseStops) {
    AxisOnTheLine a(layout(GetParam()));
    ASSERT_TRUE(a.ready());
    ASSERT_EQ(a.drive.write(drive::Reg::jogSpeed, 400), 0);

    EXPECT_EQ(a.commands.jogIncPress(), 0);
    a.run(1000);
    EXPECT_GT(a.position(), 0);
    EXPECT_NE(a.status() & running, 0);
    EXPECT_EQ(a.speed(), 400);

    EXPECT_EQ(a.commands.jogIncRelease(), 0);
    a.run(1000);
    const int32_t stoppedAt = a.position();
    EXPECT_EQ(a.status() & running, 0);
    EXPECT_EQ(a.speed(), 0);
    a.run(500);
    EXPECT_EQ(a.position(), stoppedAt);

    EXPECT_EQ(a.commands.jogDecPress(), 0);
    a.run(1000);
    EXPECT_LT(a.position(), stoppedAt);
    EXPECT_EQ(a.speed(), -400);
    EXPECT_EQ(a.commands.jogDecRelease(), 0);
    a.run(1000);
    EXPECT_EQ(a.status() & running, 0);
    EXPECT_EQ(a.sim.holding(controlWordRegister).value_or(0xFFFF) & 0x0003, 0)
        << "a jog bit was left set";
}

// The software limits lie at the preset plus and minus the delta spaces.
TEST_P(SimAxis, AJogEndsAtASoftwareLimit) {
    AxisOnTheLine a(layout(GetParam()));
    ASSERT_TRUE(a.ready());
    ASSERT_EQ(a.drive.write(drive::Reg::preset, 1000), 0);
    ASSERT_EQ(a.drive.write(drive::Reg::deltaSpacePos, 500), 0);
    ASSERT_EQ(a.drive.write(drive::Reg::deltaSpaceNeg, 1300), 0);
    EXPECT_EQ(a.commands.jogIncPress(), 0);
    a.run(10000);
    EXPECT_EQ(a.commands.jogIncRelease(), 0);
    EXPECT_EQ(a.position(), 1500);
    EXPECT_EQ(a.status() & (limitPos | limitNeg | running), limitPos);
    EXPECT_EQ(a.commands.jogDecPress(), 0);
    a.run(20000);
    EXPECT_EQ(a.commands.jogDecRelease(), 0);
    EXPECT_EQ(a.position(), -300);
    EXPECT_EQ(a.status() & (limitPos | limitNeg | running), limitNeg);
}

TEST_P(SimAxis, AStartReachesTheTargetAndTheEndOfCommandRuleClearsAHeldStart) {
    AxisOnTheLine a(layout(GetParam()));
    ASSERT_TRUE(a.ready());
    ASSERT_EQ(a.drive.write(drive::Reg::target, 2000), 0);
    a.run(0);
    const drive::MotionCommands::StartOutcome start = a.commands.startPulse(a.position(), 2000);
    ASSERT_TRUE(start.sent);
    ASSERT_EQ(start.result, 0);
    a.run(50);
    EXPECT_NE(a.status() & running, 0);
    EXPECT_EQ(a.status() & targetReached, 0);
    ASSERT_TRUE(a.runUntil(targetReached));
    EXPECT_EQ(a.position(), 2000);
    EXPECT_EQ(a.status() & (inPosition | running | executing), inPosition);

    // A start bit left high (as a program that died between the writes of
    // its pulse leaves it): the command executes on at the target, and the
    // end-of-command rule clears the bit.
    ASSERT_EQ(a.drive.write(drive::Reg::target, -500), 0);
    a.commands.flags.start = true;
    EXPECT_EQ(a.commands.write(), 0);
    ASSERT_TRUE(a.runUntil(targetReached | executing));
    EXPECT_EQ(a.position(), -500);
    a.sim.clearTraffic();
    EXPECT_EQ(
        a.commands.endOfCommand((a.status() & executing) != 0, (a.status() & targetReached) != 0),
        0);
    EXPECT_FALSE(a.commands.flags.start);
    const auto traffic = a.sim.traffic();
    ASSERT_EQ(traffic.size(), 2u);
    ASSERT_EQ(traffic[1].values.size(), 1u);
    EXPECT_EQ(traffic[1].values[0] & 0x0040, 0) << "the start bit was written high";
    a.run(10);
    EXPECT_EQ(a.status() & (executing | targetReached), targetReached);
}

TEST_P(SimAxis, AStopMidMoveDeceleratesShortOfTheTarget) {
    AxisOnTheLine a(layout(GetParam()));
    ASSERT_TRUE(a.ready());
    ASSERT_EQ(a.drive.write(drive::Reg::target, 100000), 0);
    ASSERT_EQ(a.commands.startPulse(0, 100000).result, 0);
    a.run(1500);
    ASSERT_NE(a.status() & running, 0);
    const int32_t before = a.position();

    EXPECT_EQ(a.commands.stopPulse(), 0);
    a.run(3000);
    const int32_t stoppedAt = a.position();
    EXPECT_GT(stoppedAt, before);
    EXPECT_LT(stoppedAt, 100000);
    EXPECT_EQ(a.status() & (running | targetReached), 0);
    a.run(1000);
    EXPECT_EQ(a.position(), stoppedAt);
}

TEST_P(SimAxis, EmergencyStopsAtOnceAndHoldsTheAlarmUntilAReset) {
    AxisOnTheLine a(layout(GetParam()));
    ASSERT_TRUE(a.ready());
    ASSERT_EQ(a.drive.write(drive::Reg::target, 100000), 0);
    ASSERT_EQ(a.commands.startPulse(0, 100000).result, 0);
    a.run(1500);
    ASSERT_NE(a.speed(), 0);

    EXPECT_EQ(a.commands.emergency(), 0);
    a.run(1);
    EXPECT_EQ(a.speed(), 0);
    const int32_t stoppedAt = a.position();
    EXPECT_EQ(a.live.alarmWord() & emergencyAlarm, emergencyAlarm);
    EXPECT_EQ(a.status() & (alarmOccurred | axisEnable | running), alarmOccurred);

    // Nothing moves it while the alarm stands.
    EXPECT_EQ(a.commands.jogIncPress(), 0);
    a.run(500);
    EXPECT_EQ(a.commands.jogIncRelease(), 0);
    EXPECT_EQ(a.position(), stoppedAt);

    EXPECT_EQ(a.commands.alarmReset(a.readBack()), 0);
    EXPECT_EQ(a.live.alarmWord(), 0);
    EXPECT_EQ(a.status() & (alarmOccurred | axisEnable), axisEnable);
    EXPECT_EQ(a.commands.jogIncPress(), 0);
    a.run(500);
    EXPECT_EQ(a.commands.jogIncRelease(), 0);
    EXPECT_GT(a.position(), stoppedAt);
}

TEST_P(SimAxis, PresetMakesThePresetValueThePosition) {
    AxisOnTheLine a(layout(GetParam()));
    ASSERT_TRUE(a.ready());
    ASSERT_EQ(a.drive.write(drive::Reg::preset, -70000), 0);
    EXPECT_EQ(a.commands.preset(a.readBack()), 0);
    a.run(10);
    EXPECT_EQ(a.position(), -70000);
}

// A fast jog draws current and warms the motor and the electronics within
// a minute; standing still the current falls back to the holding current. The
// temperatures as the tool decodes them: layout 1 motor and electronics,
// layout 0 the motor alone.
TEST_P(SimAxis, CurrentAndTemperaturesFollowTheMotion) {
    AxisOnTheLine a(layout(GetParam()));
    ASSERT_TRUE(a.ready());
    drive::Temperatures before;
    ASSERT_EQ(a.live.readTemperatures(before, a.identity.deviceProfile), 0);
    int16_t idle = 0;
    ASSERT_EQ(a.live.readCurrent(idle), 0);
    EXPECT_GT(idle, 0);
    EXPECT_EQ(before.electronics != 0, GetParam() == 1);

    // 40 s at 20000 pulse/s stay short of the software limit (1000000).
    ASSERT_EQ(a.drive.write(drive::Reg::deltaSpacePos, 1000000), 0);
    ASSERT_EQ(a.drive.write(drive::Reg::jogSpeed, 20000), 0);
    ASSERT_EQ(a.drive.write(drive::Reg::acceleration, 50000), 0);
    ASSERT_EQ(a.drive.write(drive::Reg::deceleration, 50000), 0);
    EXPECT_EQ(a.commands.jogIncPress(), 0);
    for (int s = 0; s < 40; ++s) a.sim.advance(1000);
    int16_t moving = 0;
    ASSERT_EQ(a.live.readCurrent(moving), 0);
    EXPECT_GT(moving, idle + 1000);
    drive::Temperatures warm;
    ASSERT_EQ(a.live.readTemperatures(warm, a.identity.deviceProfile), 0);
    EXPECT_GT(warm.motor, before.motor + 10);
    if (GetParam() == 1) {
        EXPECT_GT(warm.electronics, before.electronics + 5);
    } else {
        EXPECT_EQ(warm.electronics, 0);
    }

    EXPECT_EQ(a.commands.jogIncRelease(), 0);
    a.sim.advance(2000);
    int16_t still = 0;
    ASSERT_EQ(a.live.readCurrent(still), 0);
    EXPECT_EQ(still, idle);
}

TEST(SimAxisAlarm, AnAlarmRaisedAtStartStandsUntilAReset) {
    sim::SimOptions o;
    o.startAlarms = 0x0040;
    AxisOnTheLine a(o);
    ASSERT_TRUE(a.ready());
    a.run(0);
    EXPECT_EQ(a.live.alarmWord(), 0x0040);
    EXPECT_NE(a.status() & alarmOccurred, 0);
    EXPECT_EQ(a.commands.alarmReset(a.readBack()), 0);
    a.run(10);
    EXPECT_EQ(a.live.alarmWord(), 0);
    EXPECT_EQ(a.status() & alarmOccurred, 0);
}

// A drive with a fieldbus interface takes motion bits over the serial line
// only while bit 1 of register 41 gives the serial link command authority.
TEST(SimAxisAuthority, AFieldbusDriveMovesOnlyWithSerialAuthority) {
    struct Case {
        const char* what;
        int profile;
        uint16_t idWord;
        int32_t serialControl;
        bool moves;
    };
    const Case cases[] = {
        {"layout 0, ProfiBus, fieldbus in command", 0, 0x0102, 0, false},
        {"layout 0, ProfiBus, serial in command", 0, 0x0102, 2, true},
        {"layout 1, EtherCAT, fieldbus in command", 1, 0x3432, 0, false},
        {"layout 1, EtherCAT, serial in command", 1, 0x3432, 2, true},
        {"layout 1, ModBus RTU only", 1, 0x3032, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimOptions o;
        o.profile = c.profile;
        o.idWord = c.idWord;
        AxisOnTheLine a(o);
        ASSERT_TRUE(a.ready());
        ASSERT_EQ(a.drive.write(drive::Reg::serialControl, c.serialControl), 0);
        EXPECT_EQ(a.commands.jogIncPress(), 0);
        a.run(500);
        EXPECT_EQ(a.position() > 0, c.moves);
        EXPECT_EQ(a.commands.jogIncRelease(), 0);
        EXPECT_EQ(a.commands.emergency(), 0);
        a.run(10);
        EXPECT_EQ((a.live.alarmWord() & emergencyAlarm) != 0, c.moves);
    }
}

// Authority given later: motion bits written before it are not acted on
// afterwards either; the next press is.
TEST(SimAxisAuthority, BitsWrittenWithoutAuthorityStayIgnoredOnceItIsGiven) {
    sim::SimOptions o;
    o.profile = 0;  // identification word 0x0102: ProfiBus
    AxisOnTheLine a(o);
    ASSERT_TRUE(a.ready());
    EXPECT_EQ(a.commands.jogIncPress(), 0);
    a.run(200);
    ASSERT_EQ(a.drive.write(drive::Reg::serialControl, 2), 0);
    a.run(500);
    EXPECT_EQ(a.position(), 0);
    EXPECT_EQ(a.commands.jogIncRelease(), 0);
    EXPECT_EQ(a.commands.jogIncPress(), 0);
    a.run(500);
    EXPECT_GT(a.position(), 0);
}

// The requests as the drive received them: the command pulses of a layout-0
// drive whose control word reads 0x0084, every command flag clear.
TEST(SimTraffic, TheControlWordWritesOfEachCommandInOrder) {
    struct Case {
        const char* what;
        std::function<void(AxisOnTheLine&)> command;
        std::vector<uint16_t> writes;
    };
    const Case cases[] = {
        {"STOP", [](AxisOnTheLine& a) { EXPECT_EQ(a.commands.stopPulse(), 0); }, {0x0080, 0x0084}},
        {"EMERGENCY then RESET",
         [](AxisOnTheLine& a) {
             EXPECT_EQ(a.commands.emergency(), 0);
             EXPECT_EQ(a.commands.alarmReset(a.readBack()), 0);
         },
         {0x0084, 0x0004, 0x0004, 0x008C, 0x0084}},
        {"START",
         [](AxisOnTheLine& a) { EXPECT_EQ(a.commands.startPulse(0, 1).result, 0); },
         {0x00C4, 0x0084}},
        {"PRESET",
         [](AxisOnTheLine& a) { EXPECT_EQ(a.commands.preset(a.readBack()), 0); },
         {0x0084, 0x0884, 0x0084}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AxisOnTheLine a(layout(0));
        ASSERT_TRUE(a.ready());
        ASSERT_EQ(a.sim.holding(controlWordRegister), 0x0084);
        a.sim.clearTraffic();
        c.command(a);
        std::vector<uint16_t> writes;
        for (const sim::LoggedRequest& r : a.sim.traffic()) {
            if (r.start != controlWordRegister) continue;
            EXPECT_TRUE(r.answered);
            if (r.function == 6) {
                ASSERT_EQ(r.values.size(), 1u);
                writes.push_back(r.values[0]);
            } else {
                EXPECT_EQ(r.function, 3);  // each write follows its own read
            }
        }
        EXPECT_EQ(writes, c.writes);
    }
}

TEST(SimTraffic, EachRequestWithItsValuesAndWhetherItWasAnswered) {
    AxisOnTheLine a(layout(1));
    ASSERT_TRUE(a.ready());
    a.sim.clearTraffic();
    EXPECT_EQ(a.commands.stopPulse(), 0);
    ASSERT_EQ(a.drive.write(drive::Reg::target, -2), 0);
    int32_t value = 0;
    // An input register layout 1 lacks: refused with exception 2.
    ASSERT_NE(a.drive.readAt(a.drive.acquire(), 4, 18, 1, value), 0);
    a.sim.setFaults(sim::faultBit(sim::Fault::Silent));
    EXPECT_NE(a.live.readStatusWord(), 0);

    using R = sim::LoggedRequest;
    const std::vector<R> expected = {
        R{3, 42, 1, {}, true, 0},
        // The options as the drive holds them (0x0084: none set).
        R{6, 42, 1, {0x0080}, true, 0},
        R{3, 42, 1, {}, true, 0},
        R{6, 42, 1, {0x0084}, true, 0},
        R{16, 43, 2, {0xFFFF, 0xFFFE}, true, 0},
        R{4, 18, 1, {}, true, 2},
        R{4, 1, 1, {}, false, 0},
    };
    EXPECT_EQ(a.sim.traffic(), expected);
}

}  // namespace
}  // namespace selvane
