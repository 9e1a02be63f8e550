// The live drive's pure rules: the polling rotation, the temperature forms,
// the control word, the status/alarm paints and what each drive shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "drive/command_word.h"
#include "drive/device_profile.h"
#include "drive/poll_cycle.h"
#include "drive/status_display.h"

namespace selvane::drive {
namespace {

using C = ui::Control;

TEST(PollCycle, NineTicksFromAResetThenTheRotationRepeats) {
    int32_t slot = 0;
    const ExtraRead expected[] = {
        ExtraRead::Current,      ExtraRead::Speed,   ExtraRead::Current, ExtraRead::Speed,
        ExtraRead::Temperatures, ExtraRead::Current, ExtraRead::Speed,   ExtraRead::Current,
        ExtraRead::None,         ExtraRead::Speed,
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("tick " + std::to_string(i + 1));
        const PollStep step = nextPollStep(slot, false);
        EXPECT_EQ(step.extra, expected[i]);
        EXPECT_TRUE(step.readPositionStatusAlarm);
    }
}

TEST(PollCycle, ALostDriveOnlyReconnectsAndTheFirstTickAfterReadsNoExtra) {
    int32_t slot = 3;
    for (int i = 0; i < 3; ++i) {
        const PollStep step = nextPollStep(slot, true);
        EXPECT_EQ(step.extra, ExtraRead::Reconnect);
        EXPECT_FALSE(step.readPositionStatusAlarm);
    }
    // The reconnect succeeded during the last tick.
    PollStep step = nextPollStep(slot, false);
    EXPECT_EQ(step.extra, ExtraRead::None);
    EXPECT_TRUE(step.readPositionStatusAlarm);
    step = nextPollStep(slot, false);
    EXPECT_EQ(step.extra, ExtraRead::Speed);
}

TEST(PollCycle, TemperatureForms) {
    const Temperatures t1 = decodeTemperatures(0xFF19, 1);
    EXPECT_EQ(t1.motor, -1);
    EXPECT_EQ(t1.electronics, 25);
    const Temperatures t0 = decodeTemperatures(0xFFF6, 0);
    EXPECT_EQ(t0.motor, -10);
    EXPECT_EQ(decodeTemperatures(0x002D, 0).motor, 45);
}

// A drive whose control word holds whatever was written last.
struct ControlRegister {
    uint16_t value;
    std::vector<uint16_t> written;
    void write(const CommandFlags& f, const CommandMasks& m) {
        value = composeControlWord(value, f, m);
        written.push_back(value);
    }
};

TEST(ControlWord, FlagsForceTheirBitsInEachLayout) {
    struct Case {
        const char* what;
        int profile;
        uint16_t read;
        CommandFlags flags;
        uint16_t expected;
    };
    CommandFlags none;
    CommandFlags out2On;
    out2On.out2 = true;
    out2On.brakeEnabled = false;
    CommandFlags torqueActive;
    torqueActive.torqueActive = true;
    CommandFlags jogBoth;  // jog + pressed while jog - is held: jog - stays
    jogBoth.jogMinus = true;
    const Case cases[] = {
        {"layout 1, nothing set", 1, 0x0084, none, 0x5084},
        {"layout 0, nothing set", 0, 0x0084, none, 0x0084},
        {"layout 0, OUT 2 on", 0, 0x0084, out2On, 0x4084},
        {"layout 1, OUT 2 on through the brake", 1, 0x0084, out2On, 0x5084},
        {"layout 1, torque active", 1, 0x0084, torqueActive, 0x4084},
        {"layout 0, torque active", 0, 0x0084, torqueActive, 0x1084},
        {"bit 5 is kept", 0, 0x00A4, none, 0x00A4},
        {"bit 5 is kept clear", 0, 0x0084 | 0x4000, none, 0x0084},
        {"jog - held", 0, 0x0084, jogBoth, 0x0086},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(composeControlWord(c.read, c.flags, commandMasksFor(c.profile)), c.expected);
    }
}

// The flags taken from a word the drive holds write that word back: every
// option bit as it was (the expected words are the drive's own), and a
// standing emergency (bit 7 low) only when asked for.
TEST(ControlWord, AdoptedFlagsWriteTheDrivesOwnWordBack) {
    struct Case {
        const char* what;
        int profile;
        uint16_t held;
    };
    const Case cases[] = {
        {"layout 1, no option", 1, 0x0084},
        {"layout 1, torque released, brake disabled", 1, 0x5084},
        {"layout 1, every option, bit 15 and bit 5", 1, 0xF1B4},
        {"layout 1, emergency standing", 1, 0x1004},
        {"layout 0, no option", 0, 0x0084},
        {"layout 0, OUT 1..3, torque active, watchdog, incremental", 0, 0xF194},
        {"layout 0, OUT 2 only (auto brake disabled)", 0, 0x4084},
        {"layout 0, emergency standing", 0, 0x2004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandMasks m = commandMasksFor(c.profile);
        CommandFlags f;
        adoptControlWord(c.held, f, m, true);
        EXPECT_EQ(composeControlWord(c.held, f, m), c.held);
        // Written over a word that holds none of them, the governed ones are
        // still there (bit 15 is OUT 3 in layout 0, not governed in layout 1).
        const uint16_t governed = c.profile == 0 ? 0xF190 : 0x7190;
        EXPECT_EQ(composeControlWord(0x0084, f, m) & governed, c.held & governed);
        // Without the emergency, bit 7 follows the flag left as it was.
        CommandFlags options;
        adoptControlWord(c.held, options, m, false);
        EXPECT_FALSE(options.emergency);
        EXPECT_EQ(composeControlWord(c.held, options, m), c.held | 0x0080);
    }
}

TEST(ControlWord, UnidentifiedDriveGovernsNothing) {
    CommandFlags f;
    f.start = true;
    f.emergency = true;
    EXPECT_EQ(composeControlWord(0x1234, f, commandMasksFor(-1)), 0x1234);
}

TEST(ControlWord, StopIsALowPulseOfBit2) {
    const CommandMasks m = commandMasksFor(0);
    ControlRegister reg{0x0084, {}};
    CommandFlags f;
    f.stop = true;
    reg.write(f, m);
    f.stop = false;
    reg.write(f, m);
    EXPECT_EQ(reg.written, (std::vector<uint16_t>{0x0080, 0x0084}));
}

TEST(ControlWord, EmergencyHoldsBit7LowUntilTheAlarmReset) {
    const CommandMasks m = commandMasksFor(0);
    ControlRegister reg{0x0084, {}};
    CommandFlags f;
    // Emergency: its flag cleared and written, then set and written.
    f.emergency = false;
    reg.write(f, m);
    f.emergency = true;
    reg.write(f, m);
    // Alarm reset: cleared and written, then the emergency is withdrawn with
    // the reset pulse, then the reset bit falls.
    f.alarmReset = false;
    reg.write(f, m);
    f.emergency = false;
    f.alarmReset = true;
    reg.write(f, m);
    f.alarmReset = false;
    reg.write(f, m);
    EXPECT_EQ(reg.written, (std::vector<uint16_t>{0x0084, 0x0004, 0x0004, 0x008C, 0x0084}));
}

std::map<C, uint32_t> fillsOf(const StatusPaint& p) {
    std::map<C, uint32_t> out;
    for (const auto& [c, colour] : p.fills) out[c] = colour;
    return out;
}

TEST(StatusDisplay, InPositionAndAlarmOccurred) {
    const StatusPaint p = statusPaint(bitsOf(0x0021), bitsOf(0), false);
    auto fills = fillsOf(p);
    EXPECT_EQ(fills[C::Circle2], indicator::green);
    EXPECT_EQ(fills[C::Circle17], indicator::green);
    EXPECT_EQ(fills[C::Circle4], indicator::red);
    EXPECT_EQ(fills[C::Circle21], indicator::red);
    EXPECT_EQ(fills[C::Circle3], indicator::off);
    EXPECT_EQ(p.banner, Banner::Blink);

    const StatusPaint cleared = statusPaint(bitsOf(0), bitsOf(0), false);
    fills = fillsOf(cleared);
    EXPECT_EQ(fills[C::Circle4], indicator::off);
    EXPECT_EQ(fills[C::Circle21], indicator::off);
    EXPECT_EQ(cleared.banner, Banner::Stop);
}

TEST(StatusDisplay, DetailIndicatorsArePaintedOnlyWhileTheirPageIsShown) {
    // Alarm bits 0 (invalid parameters), 3 (following error), 5 (target not valid).
    const WordBits alarms = bitsOf(0x0029);
    auto shown = fillsOf(statusPaint(bitsOf(0), alarms, true));
    EXPECT_EQ(shown[C::Circle7], indicator::red);
    EXPECT_EQ(shown[C::Circle9], indicator::red);
    EXPECT_EQ(shown[C::Circle1], indicator::red);
    EXPECT_EQ(shown[C::Circle11], indicator::red);
    EXPECT_EQ(shown[C::Circle8], indicator::off);

    auto hidden = fillsOf(statusPaint(bitsOf(0), alarms, false));
    EXPECT_EQ(hidden.count(C::Circle9), 0U);
    EXPECT_EQ(hidden.count(C::Circle7), 0U);
    EXPECT_EQ(hidden[C::Circle1], indicator::red);
    EXPECT_EQ(hidden[C::Circle11], indicator::red);
}

TEST(StatusDisplay, EveryStatusBitHasItsIndicatorAndColour) {
    struct Row {
        int bit;
        std::vector<C> indicators;
        uint32_t colour;
    };
    const Row rows[] = {
        {0, {C::Circle2, C::Circle17}, indicator::green},
        {2, {C::Circle18}, indicator::green},
        {3, {C::Circle5, C::Circle19}, indicator::red},
        {4, {C::Circle6, C::Circle20}, indicator::red},
        {5, {C::Circle4, C::Circle21}, indicator::red},
        {6, {C::Circle3, C::Circle22}, indicator::green},
        {7, {C::Circle23}, indicator::green},
        {8, {C::Circle24}, indicator::green},
        {9, {C::Circle25}, indicator::green},
        {10, {C::Circle26}, indicator::green},
        {11, {C::Circle27}, indicator::green},
        {12, {C::Circle28}, indicator::red},
        {13, {C::Circle29}, indicator::green},
        {14, {C::Circle30}, indicator::green},
        {15, {C::Circle31}, indicator::green},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("status bit " + std::to_string(r.bit));
        auto fills =
            fillsOf(statusPaint(bitsOf(static_cast<uint16_t>(1U << r.bit)), bitsOf(0), true));
        int lit = 0;
        for (const auto& [c, colour] : fills)
            if (colour != indicator::off) ++lit;
        EXPECT_EQ(lit, static_cast<int>(r.indicators.size()));
        for (C c : r.indicators) EXPECT_EQ(fills[c], r.colour);
    }
}

TEST(StatusDisplay, EveryAlarmBitLightsItsIndicator) {
    const std::pair<int, std::vector<C>> rows[] = {
        {0, {C::Circle7}},
        {1, {C::Circle8}},
        {2, {C::Circle41}},
        {3, {C::Circle9}},
        {4, {C::Circle10}},
        {5, {C::Circle1, C::Circle11}},
        {6, {C::Circle12}},
        {7, {C::Circle13}},
        {8, {C::Circle14}},
        {9, {C::Circle40}},
        {10, {C::Circle15}},
        {11, {C::Circle16}},
        {12, {}},
        {13, {}},
        {14, {C::Circle42}},
        {15, {C::Circle39}},
    };
    for (const auto& [bit, indicators] : rows) {
        SCOPED_TRACE("alarm bit " + std::to_string(bit));
        auto fills =
            fillsOf(statusPaint(bitsOf(0), bitsOf(static_cast<uint16_t>(1U << bit)), true));
        int red = 0;
        for (const auto& [c, colour] : fills)
            if (colour == indicator::red) ++red;
        EXPECT_EQ(red, static_cast<int>(indicators.size()));
        for (C c : indicators) EXPECT_EQ(fills[c], indicator::red);
    }
}

TEST(StatusDisplay, ALostDriveGreysThirtyFiveIndicators) {
    const auto& all = statusIndicators();
    EXPECT_EQ(all.size(), 35U);
    // Every indicator any refresh paints is among them.
    for (const auto& [c, colour] : statusPaint(bitsOf(0xFFFF), bitsOf(0xFFFF), true).fills)
        EXPECT_NE(std::find(all.begin(), all.end(), c), all.end()) << ui::controlInfo(c).name;
}

TEST(InvalidParams, MarksFollowTheMaskOfTheLayout) {
    auto visibleMarks = [](int profile, uint32_t mask) {
        std::vector<C> out;
        for (const auto& [mark, shown] :
             invalidParamVisibility(invalidParamMasksFor(profile), mask))
            if (shown) out.push_back(mark);
        return out;
    };
    EXPECT_EQ(visibleMarks(1, 0x0C), (std::vector<C>{C::Circle_DmAccel, C::Circle_DmDecel}));
    EXPECT_TRUE(visibleMarks(0, 0x0C).empty());
    EXPECT_EQ(visibleMarks(0, 0x4000000 | 0x80000),
              (std::vector<C>{C::Circle_DmRatio, C::Circle_DmPresetVal}));
    EXPECT_EQ(visibleMarks(1, 0x4000), (std::vector<C>{C::Circle_DmMaxFollErr}));
    EXPECT_TRUE(visibleMarks(1, 0).empty());
}

std::map<C, bool> finalVisibility(const ProfileView& v) {
    std::map<C, bool> out;
    for (const auto& [c, shown] : v.visibility) out[c] = shown;
    return out;
}

TEST(DeviceProfile, Layout1Model4) {
    DeviceIdentity id;
    id.deviceProfile = 1;
    id.modelIndex = 4;
    id.interfaceCode = 0;
    const ProfileView v = profileView(id);
    auto shown = finalVisibility(v);
    for (C c : {C::Label29, C::Circle31, C::Label_out1, C::ComboEdit_out1, C::ComboEdit_out3,
                C::Label25, C::Circle27, C::Edit_kpCurrLoop, C::Label_maxCurr, C::Switch_ModBus,
                C::Label43, C::Edit_gearRatio})
        EXPECT_FALSE(shown[c]) << ui::controlInfo(c).name;
    for (C c : {C::Label39, C::Circle42, C::Label28, C::Edit_TempElt, C::ComboEdit_Coppia})
        EXPECT_TRUE(shown[c]) << ui::controlInfo(c).name;
    EXPECT_EQ(v.twoTemperatures, std::optional<bool>(true));
}

TEST(DeviceProfile, Layout0Model0WithBrakeOnAFieldbus) {
    DeviceIdentity id;
    id.deviceProfile = 0;
    id.modelIndex = 0;
    id.interfaceCode = 4;
    id.brakeVariant = 1;
    const ProfileView v = profileView(id);
    auto shown = finalVisibility(v);
    for (C c : {C::Label29, C::Circle31, C::ComboEdit_out1, C::ComboEdit_out2, C::ComboEdit_out3,
                C::Edit_kpCurrLoop, C::Edit_startTorqTime, C::Switch_ModBus, C::Label32,
                C::ComboEdit_disabilitaFreno})
        EXPECT_TRUE(shown[c]) << ui::controlInfo(c).name;
    for (C c : {C::Label25, C::Label39, C::Circle41, C::Edit_TempElt, C::Label_TempMot,
                C::ComboEdit_Coppia})
        EXPECT_FALSE(shown[c]) << ui::controlInfo(c).name;
    EXPECT_EQ(v.twoTemperatures, std::optional<bool>(false));
}

TEST(DeviceProfile, Model1ShowsJogButtonRowsAndOneOutput) {
    DeviceIdentity id;
    id.deviceProfile = 1;
    id.modelIndex = 1;
    auto shown = finalVisibility(profileView(id));
    for (C c : {C::Label25, C::Circle26, C::Label27, C::Label30, C::ComboEdit_out1})
        EXPECT_TRUE(shown[c]) << ui::controlInfo(c).name;
    for (C c : {C::ComboEdit_out2, C::Label_out3})
        EXPECT_FALSE(shown[c]) << ui::controlInfo(c).name;
}

}  // namespace
}  // namespace selvane::drive
