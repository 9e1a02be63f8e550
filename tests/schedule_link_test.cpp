// The run's four drive operations on the wire, against the simulated drive:
// the registers each one leaves, and what a silent drive, a closed port or a
// drive not yet identified change (nothing).
#include <gtest/gtest.h>

#include "modbus/transaction.h"
#include "schedule_link_fixture.h"

namespace selvane::schedule {
namespace {

using testing::controlWordRegister;
using testing::statusWordRegister;
using testing::targetHighRegister;
using testing::targetLowRegister;

class ScheduleLinkTest : public testing::ScheduleLinkFixture {};

TEST_F(ScheduleLinkTest, WriteTargetPutsTheValueHighWordFirst) {
    struct Case {
        int32_t target;
        uint16_t high;
        uint16_t low;
    };
    const Case cases[] = {
        {1000, 0x0000, 0x03E8},      {-2000, 0xFFFF, 0xF830},     {0x12345678, 0x1234, 0x5678},
        {INT32_MIN, 0x8000, 0x0000}, {INT32_MAX, 0x7FFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(ops.WriteTarget(c.target), 0);
        EXPECT_EQ(sim->holding(targetHighRegister), c.high);
        EXPECT_EQ(sim->holding(targetLowRegister), c.low);
    }
}

TEST_F(ScheduleLinkTest, ControlBitsChangeOneBitAndKeepTheWordRead) {
    struct Case {
        const char* what;
        bool start;  // else the stop bit
        bool on;
        uint16_t before;
        uint16_t after;
    };
    // Start is bit 6 (0x40), set for on; stop is bit 2 (0x04), acting when
    // 0, so on clears it.
    const Case cases[] = {
        {"start on", true, true, 0x1234, 0x1274},
        {"start off", true, false, 0x1274, 0x1234},
        {"start on, all clear", true, true, 0x0000, 0x0040},
        {"start off, all set", true, false, 0xFFFF, 0xFFBF},
        {"stop on", false, true, 0x1234, 0x1230},
        {"stop off", false, false, 0x1230, 0x1234},
        {"stop on, all set", false, true, 0xFFFF, 0xFFFB},
        {"stop off, all clear", false, false, 0x0000, 0x0004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim->setHolding(controlWordRegister, c.before));
        lastControlWord = 0xBEEF;
        EXPECT_EQ(c.start ? ops.SetStartBit(c.on) : ops.SetStopBit(c.on), 0);
        EXPECT_EQ(sim->holding(controlWordRegister), c.after);
        EXPECT_EQ(lastControlWord.load(), c.before);
    }
}

TEST_F(ScheduleLinkTest, TargetReachedIsStatusBit8AlarmBit5AndTheWordIsStored) {
    struct Case {
        uint16_t status;
        bool reached;
        bool alarm;
    };
    const Case cases[] = {
        {0x0100, true, false}, {0x0000, false, false}, {0xFEFF, false, true},
        {0xFFFF, true, true},  {0x0180, true, false},  {0x0020, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_TRUE(sim->setInput(statusWordRegister, c.status));
        const StatusRead read = ops.ReadTargetReached();
        EXPECT_EQ(read.result, 0);
        EXPECT_EQ(read.word, c.status);
        EXPECT_EQ(read.targetReached(), c.reached);
        EXPECT_EQ(read.alarm(), c.alarm);
        ASSERT_FALSE(statusWords().empty());
        EXPECT_EQ(statusWords().back(), c.status);
    }
    // The alarm word, input register 0.
    ASSERT_TRUE(sim->setInput(0, 0x0240));
    uint16_t alarms = 0;
    EXPECT_EQ(ops.ReadAlarmWord(alarms), 0);
    EXPECT_EQ(alarms, 0x0240);
}

TEST_F(ScheduleLinkTest, SilentDriveMeansNotArrivedAndNothingStored) {
    ASSERT_TRUE(sim->setInput(statusWordRegister, 0x0100));
    ASSERT_TRUE(sim->setHolding(controlWordRegister, 0x1234));
    sim->setFaults(sim::faultBit(sim::Fault::Silent));
    lastControlWord = 0xBEEF;

    const StatusRead read = ops.ReadTargetReached();
    EXPECT_NE(read.result, 0);
    EXPECT_FALSE(read.targetReached());
    EXPECT_TRUE(statusWords().empty());
    uint16_t alarms = 0xBEEF;
    EXPECT_NE(ops.ReadAlarmWord(alarms), 0);
    EXPECT_EQ(alarms, 0xBEEF);
    EXPECT_NE(ops.SetStartBit(true), 0);
    EXPECT_NE(ops.SetStopBit(true), 0);
    EXPECT_EQ(lastControlWord.load(), 0xBEEF);
    EXPECT_NE(ops.WriteTarget(5), 0);

    // The drive answers again: nothing of the above reached it.
    sim->setFaults(0);
    EXPECT_EQ(sim->holding(controlWordRegister), 0x1234);
    EXPECT_EQ(sim->holding(targetLowRegister), 0);
    EXPECT_TRUE(ops.ReadTargetReached().targetReached());
}

TEST_F(ScheduleLinkTest, ClosedPortOrUnknownLayoutSendsNothing) {
    ASSERT_TRUE(sim->setInput(statusWordRegister, 0x0100));
    const int answered = sim->requestsAnswered();
    const auto pulsePerRev = sim->holding(0);

    drive.map = drive::RegisterMap{};  // no drive identified yet
    EXPECT_EQ(ops.WriteTarget(77), modbus::REGISTER_NOT_AVAILABLE);
    EXPECT_EQ(ops.SetStartBit(true), modbus::REGISTER_NOT_AVAILABLE);
    EXPECT_EQ(ops.ReadTargetReached().result, modbus::REGISTER_NOT_AVAILABLE);

    drive.map.fill(1);
    ASSERT_EQ(link.closePort(serial::SerialLink::activePort), 0);
    EXPECT_EQ(ops.WriteTarget(77), -1);
    EXPECT_EQ(ops.SetStartBit(true), -1);
    EXPECT_EQ(ops.SetStopBit(true), -1);
    EXPECT_EQ(ops.ReadTargetReached().result, -1);
    uint16_t alarms = 0;
    EXPECT_EQ(ops.ReadAlarmWord(alarms), -1);

    EXPECT_EQ(sim->requestsAnswered(), answered);
    EXPECT_EQ(sim->holding(0), pulsePerRev);
    EXPECT_TRUE(statusWords().empty());
}

}  // namespace
}  // namespace selvane::schedule
