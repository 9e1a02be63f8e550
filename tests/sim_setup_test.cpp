// The simulated drive's judgement of its setup, through the requests a master
// sends: written values stay in RAM until a store pulse commits them, the
// rejected ones show in alarm bit 0 and in the invalid-parameter mask at the
// bit of their layout, a load-defaults pulse brings the factory setup back,
// and a restart brings back what was stored. Addresses and mask bits are the
// drive's protocol (its register map and rejected-parameter table).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/drive_model.h"
#include "sim/rtu_slave.h"

namespace selvane::sim {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kControlWord = 42;
constexpr uint16_t kStore = 1U << 9;
constexpr uint16_t kLoadDefaults = 1U << 10;
constexpr uint16_t kAlarmWord = 0;

// The input registers of the invalid-parameter mask, per layout.
uint16_t maskRegister(int profile) { return profile == 1 ? 8 : 9; }

struct Drive {
    explicit Drive(int profile, uint16_t idWord, uint16_t gearRatio = 47)
        : model(options(profile, idWord, gearRatio)) {}
    static SimOptions options(int profile, uint16_t idWord, uint16_t gearRatio) {
        SimOptions o;
        o.profile = profile;
        o.idWord = idWord;
        o.gearRatio = gearRatio;
        return o;
    }
    Bytes send(Bytes frame) {
        appendCrc(frame);
        return replyTo(model, frame, 0);
    }
    void write(uint16_t reg, uint16_t value) {
        const Bytes reply = send({1, 6, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg),
                                  static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
        ASSERT_EQ(reply[1], 6) << "write " << reg;
    }
    void write32(uint16_t reg, int32_t value) {
        const auto v = static_cast<uint32_t>(value);
        const Bytes reply =
            send({1, 16, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), 0, 2, 4,
                  static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
        ASSERT_EQ(reply[1], 16) << "write " << reg;
    }
    // A 0 -> 1 -> 0 pulse of a control-word bit, the other bits as the drive
    // starts (not stopping, no emergency).
    void pulse(uint16_t bit) {
        write(kControlWord, static_cast<uint16_t>(0x0084 | bit));
        write(kControlWord, 0x0084);
    }
    uint16_t holding(uint16_t reg) const {
        return model.registers().get(RegisterKind::Holding, reg).value_or(0xDEAD);
    }
    uint16_t input(uint16_t reg) const {
        return model.registers().get(RegisterKind::Input, reg).value_or(0xDEAD);
    }
    uint32_t mask(int profile) const {
        const uint16_t r = maskRegister(profile);
        return uint32_t{input(r)} << 16 | input(static_cast<uint16_t>(r + 1));
    }
    DriveModel model;
};

// One value written and stored: taken (the store keeps it, nothing flagged)
// or rejected (RAM keeps it, the store its old value, alarm bit 0 and the
// layout's mask bit). Layout 1 drives are the geared model (48:1, gear code
// 3), layout 0 drives model 0 with a 47:1 gearbox; both at 1024 pulses per
// revolution as they leave the factory, so their top speed is 3000 rpm × 1024
// / 60 / gear: 1066 and 1089 pulse/s.
TEST(SimSetup, EachValueIsTakenOrRejectedWithItsMaskBit) {
    struct Case {
        const char* what;
        int profile;
        uint16_t reg;
        int width;
        int32_t value;
        bool taken;
        uint32_t maskBit;  // of a rejected value; 0 where the layout has none
    };
    const Case cases[] = {
        {"pulses per revolution 4096", 1, 0, 1, 4096, true, 0},
        {"pulses per revolution 0", 1, 0, 1, 0, false, 0x2},
        {"pulses per revolution 4097", 0, 0, 1, 4097, false, 0x2},
        {"position window time 5000 ms", 1, 2, 1, 5000, true, 0},
        {"position window time 5001 ms", 1, 2, 1, 5001, false, 0x2000},
        {"max following error 0", 1, 3, 2, 0, false, 0x4000},
        {"max following error 256 revolutions", 1, 3, 2, 256 * 1024, true, 0},
        {"Kp position 0", 1, 5, 1, 0, false, 0x800},
        {"Ki position 1001", 1, 6, 1, 1001, false, 0x1000},
        {"acceleration 0", 1, 7, 1, 0, false, 0x4},
        {"deceleration 0, layout 0", 0, 7, 1, 0, false, 0x100},
        {"acceleration 0, layout 0", 0, 6, 1, 0, false, 0x80},
        {"delta space + beyond 32768 revolutions", 1, 9, 2, 32768 * 1024 + 1, false, 0x10},
        {"delta space - negative, layout 0", 0, 10, 2, -1, false, 0x400},
        {"jog speed 1066", 1, 13, 1, 1066, true, 0},
        {"jog speed 1067", 1, 13, 1, 1067, false, 0x40},
        {"work speed 1089, layout 0", 0, 13, 1, 1089, true, 0},
        {"work speed 1090, layout 0", 0, 13, 1, 1090, false, 0x1000},
        {"counting direction 2", 1, 15, 1, 2, false, 0x100},
        {"start torque time 5001 ms, layout 0", 0, 14, 1, 5001, false, 0x2000},
        {"max current 9 mA, layout 0", 0, 18, 1, 9, false, 0x20000},
        {"start torque 8001 mA, layout 0", 0, 19, 1, 8001, false, 0x40000},
        {"jog step 0", 1, 20, 1, 0, false, 0x400},
        {"jog step 0, layout 0", 0, 25, 1, 0, false, 0x100000},
        {"preset beyond the position range", 1, 18, 2, -32768 * 1024 - 1, false, 0x200},
        {"preset beyond the position range, layout 0", 0, 22, 2, 32768 * 1024 + 1, false,
         0x4000000},
        // No mark in the layout: the alarm alone.
        {"Kp current 0, layout 0", 0, 16, 1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drive d(c.profile, c.profile == 1 ? 0x3032 : 0x0002);
        const uint16_t storedBefore = *d.model.judge().stored(c.reg);
        if (c.width == 2)
            d.write32(c.reg, c.value);
        else
            d.write(c.reg, static_cast<uint16_t>(c.value));
        const uint16_t written = d.holding(c.reg);
        EXPECT_EQ(*d.model.judge().stored(c.reg), storedBefore) << "stored before the pulse";
        EXPECT_EQ(d.input(kAlarmWord), 0);
        d.pulse(kStore);
        EXPECT_EQ(d.mask(c.profile), c.taken ? 0 : c.maskBit);
        EXPECT_EQ(d.input(kAlarmWord), c.taken ? 0 : 1);
        EXPECT_EQ(d.holding(c.reg), written) << "RAM keeps what was written";
        EXPECT_EQ(*d.model.judge().stored(c.reg), c.taken ? written : storedBefore);
    }
}

// Changing the pulses per revolution moves the speed limit with it: a work
// speed taken at 1024 pulses is rejected once 512 are stored, and taken again
// when the speed follows.
TEST(SimSetup, SpeedsAreJudgedWithThePulsesPerRevolutionOfTheStore) {
    Drive d(1, 0x3032);  // 48:1
    d.write(0, 1024);
    d.write(14, 1066);  // 3000 × 1024 / 60 / 48 = 1066
    d.pulse(kStore);
    EXPECT_EQ(d.mask(1), 0u);
    d.write(0, 512);
    d.pulse(kStore);
    EXPECT_EQ(d.mask(1), 0x80u);  // work speed above 533
    EXPECT_EQ(d.input(kAlarmWord), 1);
    d.write(14, 533);
    d.pulse(kStore);
    EXPECT_EQ(d.mask(1), 0u);
    EXPECT_EQ(d.input(kAlarmWord), 0);
}

// Load defaults puts the factory setup back into RAM; the store that follows
// commits it and clears what was flagged. A restart brings the stored setup
// back, losing what was written after the last store.
TEST(SimSetup, DefaultsAndRestart) {
    for (int profile : {1, 0}) {
        SCOPED_TRACE("layout " + std::to_string(profile));
        Drive d(profile, profile == 1 ? 0x3032 : 0x0002);
        const uint16_t jogStep = profile == 1 ? 20 : 25;
        const uint16_t factoryPulses = d.holding(0);
        const uint16_t factoryJogStep = d.holding(jogStep);
        d.write(0, 1000);
        d.write(jogStep, 0);  // rejected
        d.pulse(kStore);
        ASSERT_NE(d.input(kAlarmWord) & 1, 0);
        d.pulse(kLoadDefaults);
        EXPECT_EQ(d.holding(0), factoryPulses);
        EXPECT_EQ(d.holding(jogStep), factoryJogStep);
        EXPECT_EQ(*d.model.judge().stored(0), 1000) << "not committed yet";
        d.pulse(kStore);
        EXPECT_EQ(*d.model.judge().stored(0), factoryPulses);
        EXPECT_EQ(d.input(kAlarmWord), 0);
        EXPECT_EQ(d.mask(profile), 0u);

        d.write(0, 2000);
        d.pulse(kStore);
        d.write(0, 3000);  // not stored
        d.model.restart();
        EXPECT_EQ(d.holding(0), 2000);
    }
}

// The current-loop registers of layout 0 (16 and 17) do not exist in layout
// 1: a read or write there is answered with exception 2 (illegal data
// address); layout 0 answers them.
TEST(SimSetup, ARegisterTheLayoutLacksIsAnException) {
    struct Case {
        int profile;
        uint16_t idWord;
        bool exists;
    };
    for (const Case c : {Case{1, 0x3032, false}, Case{0, 0x0102, true}}) {
        SCOPED_TRACE("layout " + std::to_string(c.profile));
        Drive d(c.profile, c.idWord);
        const Bytes read = d.send({1, 3, 0, 16, 0, 1});
        const Bytes write = d.send({1, 6, 0, 17, 0, 5});
        if (c.exists) {
            EXPECT_EQ(read[1], 3);
            EXPECT_EQ(write[1], 6);
        } else {
            ASSERT_GE(read.size(), 3U);
            EXPECT_EQ(read[1], 0x83);
            EXPECT_EQ(read[2], 2);
            ASSERT_GE(write.size(), 3U);
            EXPECT_EQ(write[1], 0x86);
            EXPECT_EQ(write[2], 2);
        }
    }
}

}  // namespace
}  // namespace selvane::sim
