// The simulated axis: positions, jogs, stops and alarms as a drive does.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/axis.h"

namespace selvane::sim {
namespace {

// Control words as the tool writes them: bit 2 (not stopping) and bit 7 (no
// emergency) high at rest.
constexpr uint16_t kRest = 0x0084;
constexpr uint16_t kStart = kRest | 0x40;
constexpr uint16_t kJogPlus = kRest | 0x01;
constexpr uint16_t kJogMinus = kRest | 0x02;
constexpr uint16_t kIncremental = kRest | 0x10;

struct AxisFixture : ::testing::Test {
    Axis axis;
    AxisSettings s;
    void write(uint16_t w) { axis.controlWordWritten(w, s); }
    void run(uint32_t ms) { axis.advance(ms, s); }
    void pulseStart() {
        write(kStart);
        write(kRest);
    }
    uint16_t statusWord() { return axis.statusWord(s); }
};

TEST_F(AxisFixture, AStartPulseMovesToTheTargetWithinTheRampLimits) {
    s.target = 3000;
    s.workSpeed = 1500;
    s.acceleration = 1000;
    s.deceleration = 2000;
    pulseStart();
    int maxSpeed = 0;
    int previous = 0;
    int maxStep = 0;
    for (int t = 0; t < 4000 && axis.moving(); t += 10) {
        run(10);
        maxSpeed = std::max(maxSpeed, static_cast<int>(axis.speed()));
        if (axis.moving()) {
            // The ramps; the last half pulse is taken as a standstill.
            maxStep = std::max(maxStep, std::abs(axis.speed() - previous));
            previous = axis.speed();
            EXPECT_NE(statusWord() & status::running, 0);
            EXPECT_EQ(statusWord() & status::targetReached, 0);
        }
    }
    EXPECT_FALSE(axis.moving());
    EXPECT_EQ(axis.position(), 3000);
    EXPECT_LE(maxSpeed, 1500);
    EXPECT_GT(maxSpeed, 1400);  // 3000 pulses are enough to reach the work speed
    // 10 ms at 2000 pulse/s² is 20 pulse/s of speed change at most.
    EXPECT_LE(maxStep, 21);
    const uint16_t w = statusWord();
    EXPECT_NE(w & status::targetReached, 0);
    EXPECT_NE(w & status::inPosition, 0);
    EXPECT_EQ(w & (status::running | status::executing), 0);
    EXPECT_EQ(axis.speed(), 0);
}

TEST_F(AxisFixture, AStartBitLeftHighKeepsTheCommandExecutingUntilItFalls) {
    s.target = 100;
    write(kStart);
    run(3000);
    EXPECT_EQ(axis.position(), 100);
    EXPECT_EQ(statusWord() & (status::targetReached | status::executing),
              status::targetReached | status::executing);
    write(kRest);
    run(10);
    EXPECT_EQ(statusWord() & status::executing, 0);
}

TEST_F(AxisFixture, AHeldJogMovesAndItsReleaseStops) {
    s.jogSpeed = 400;
    write(kJogPlus);
    run(2000);
    EXPECT_EQ(axis.speed(), 400);
    const int32_t atRelease = axis.position();
    EXPECT_GT(atRelease, 500);
    write(kRest);
    run(2000);
    EXPECT_FALSE(axis.moving());
    EXPECT_GT(axis.position(), atRelease);  // it decelerates, it does not jump
    write(kJogMinus);
    run(500);
    EXPECT_LT(axis.speed(), 0);
}

TEST_F(AxisFixture, IncrementalJogMovesOneStepPerPress) {
    s.jogStep = 250;
    write(kIncremental | 0x01);
    run(3000);
    write(kIncremental);
    run(100);
    EXPECT_EQ(axis.position(), 250);
    write(kIncremental | 0x02);
    write(kIncremental);
    run(3000);
    EXPECT_EQ(axis.position(), 0);
}

TEST_F(AxisFixture, StopDeceleratesShortOfTheTarget) {
    s.target = 100000;
    pulseStart();
    run(1500);
    ASSERT_TRUE(axis.moving());
    write(kRest & ~0x04);  // stop: bit 2 low
    write(kRest);
    run(3000);
    EXPECT_FALSE(axis.moving());
    EXPECT_LT(axis.position(), 100000);
    EXPECT_EQ(statusWord() & status::targetReached, 0);
}

TEST_F(AxisFixture, EmergencyStopsAtOnceAndHoldsTheAlarmUntilAReset) {
    s.target = 100000;
    pulseStart();
    run(1500);
    ASSERT_NE(axis.speed(), 0);
    write(kRest & ~0x80);
    EXPECT_EQ(axis.speed(), 0);
    EXPECT_FALSE(axis.moving());
    EXPECT_NE(axis.alarmWord() & alarm::emergency, 0);
    EXPECT_NE(statusWord() & status::alarm, 0);
    // A start is refused while the emergency stands.
    write(kRest & ~0x80 & 0xFFFF);
    write((kRest & ~0x80) | 0x40);
    run(500);
    EXPECT_FALSE(axis.moving());
    // The tool's reset: bit 3 rises together with bit 7.
    write(kRest | 0x08);
    write(kRest);
    EXPECT_EQ(axis.alarmWord(), 0);
    EXPECT_EQ(statusWord() & status::alarm, 0);
    pulseStart();
    run(100);
    EXPECT_TRUE(axis.moving());
}

TEST_F(AxisFixture, PresetSetsThePosition) {
    s.preset = 12345;
    write(kRest | 0x800);
    write(kRest);
    EXPECT_EQ(axis.position(), 12345);
}

TEST_F(AxisFixture, TargetsBeyondTheSoftwareLimitsAreRefusedAndJogsStopThere) {
    s.deltaSpacePos = 1000;
    s.deltaSpaceNeg = 1000;
    s.target = 1001;
    pulseStart();
    run(100);
    EXPECT_FALSE(axis.moving());
    EXPECT_NE(axis.alarmWord() & alarm::targetNotValid, 0);
    write(kRest | 0x08);
    write(kRest);
    ASSERT_EQ(axis.alarmWord(), 0);

    s.jogSpeed = 500;
    write(kJogPlus);
    run(5000);
    EXPECT_EQ(axis.position(), 1000);
    EXPECT_NE(statusWord() & status::limitPos, 0);
    EXPECT_EQ(statusWord() & status::limitNeg, 0);
}

TEST_F(AxisFixture, CurrentAndTemperatureFollowTheWork) {
    const int16_t idle = axis.current();
    s.target = 200000;
    s.workSpeed = 3000;
    pulseStart();
    run(2000);
    EXPECT_GT(axis.current(), idle);
    const int8_t warm = axis.motorTemperature();
    run(60000);
    EXPECT_GT(axis.motorTemperature(), warm);
}

}  // namespace
}  // namespace selvane::sim
