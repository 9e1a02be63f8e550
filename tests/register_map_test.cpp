#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "drive/drive_link.h"
#include "modbus/transaction.h"
#include "pty_pair.h"
#include "serial/posix_port_driver.h"

namespace selvane::drive {
namespace {

TEST(RegisterMap, EmptyUntilFilledThenFollowsTheProfile) {
    RegisterMap map;
    for (int i = 0; i < registerSlotCount; ++i) EXPECT_EQ(map.slot(i), (RegisterSlot{0, 0}));
    map.fill(7);  // no such profile: nothing changes
    EXPECT_EQ(map[Reg::target], (RegisterSlot{0, 0}));

    struct Case {
        Reg reg;
        RegisterSlot profile1;
        RegisterSlot profile0;
    };
    const Case cases[] = {
        {Reg::maxFollErr, {3, 2}, {3, 1}},       {Reg::target, {43, 2}, {43, 2}},
        {Reg::controlWord, {42, 1}, {42, 1}},    {Reg::serialControl, {41, 1}, {41, 1}},
        {Reg::current, {11, 1}, {7, 1}},         {Reg::temperature, {7, 1}, {8, 1}},
        {Reg::kpCurrLoop, {255, 0}, {16, 1}},    {Reg::kiCurrLoop, {255, 0}, {17, 1}},
        {Reg::maxCurr, {255, 0}, {18, 1}},       {Reg::startTorq, {255, 0}, {19, 1}},
        {Reg::startTorqTime, {255, 0}, {14, 1}}, {Reg::gearRatio, {255, 0}, {24, 1}},
        {Reg::preset, {18, 2}, {22, 2}},         {Reg::swVersion, {16, 1}, {14, 1}},
        {Reg::deviceIdWord, {17, 1}, {15, 1}},   {Reg::invalidParamMask, {8, 2}, {9, 2}},
    };
    map.fill(1);
    for (const Case& c : cases) EXPECT_EQ(map[c.reg], c.profile1) << registerDefinition(c.reg).name;
    // Another drive with the other layout moves every register.
    map.fill(0);
    for (const Case& c : cases) EXPECT_EQ(map[c.reg], c.profile0) << registerDefinition(c.reg).name;
}

// Each layout's table is complete: its holding registers below the command
// block and its input registers follow one another without gap or overlap.
TEST(RegisterMap, EachLayoutCoversItsRegistersWithoutGaps) {
    for (int profile : {1, 0}) {
        RegisterMap map;
        map.fill(profile);
        std::vector<int> holding, input;
        for (int i = 0; i < registerSlotCount; ++i) {
            const RegisterSlot s = map.slot(i);
            if (s.absent()) continue;
            const auto kind = registerDefinition(static_cast<Reg>(i)).kind;
            for (int k = 0; k < s.count; ++k)
                (kind == RegisterKind::Holding ? holding : input).push_back(s.start + k);
        }
        std::sort(holding.begin(), holding.end());
        std::sort(input.begin(), input.end());
        std::vector<int> wantHolding;
        for (int r = 0; r <= (profile == 1 ? 20 : 25); ++r) wantHolding.push_back(r);
        for (int r = 41; r <= 44; ++r) wantHolding.push_back(r);
        std::vector<int> wantInput;
        for (int r = 0; r <= (profile == 1 ? 17 : 15); ++r) wantInput.push_back(r);
        EXPECT_EQ(holding, wantHolding) << "profile " << profile;
        EXPECT_EQ(input, wantInput) << "profile " << profile;
    }
}

TEST(RegisterMap, NamesAreFoundAndUnique) {
    std::set<std::string> names;
    for (int i = 0; i < registerSlotCount; ++i) {
        const auto& d = registerDefinition(static_cast<Reg>(i));
        EXPECT_TRUE(names.insert(d.name).second) << d.name;
        EXPECT_EQ(registerByName(d.name), static_cast<Reg>(i));
    }
    EXPECT_EQ(registerByName("noSuchRegister"), std::nullopt);
}

// A register the layout lacks fails with REGISTER_NOT_AVAILABLE and nothing
// goes on the line; the buffers are left cleared.
TEST(RegisterMap, AbsentRegisterSendsNothing) {
    testing::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serial::PosixPortDriver driver;
    serial::SerialLink link(driver);
    link.active().name = pty.slavePath();
    ASSERT_EQ(link.openPort(serial::SerialLink::activePort), 0);
    DriveLink drive(link);
    drive.nodeId = 1;
    drive.map.fill(1);
    link.active().txBuffer.fill(0xAA);
    link.active().rxBuffer.fill(0xAA);
    int32_t value = 99;
    for (Reg r : {Reg::kpCurrLoop, Reg::kiCurrLoop, Reg::maxCurr, Reg::startTorq,
                  Reg::startTorqTime, Reg::gearRatio}) {
        EXPECT_EQ(drive.read(r, value), modbus::REGISTER_NOT_AVAILABLE);
        EXPECT_EQ(drive.write(r, 5), modbus::REGISTER_NOT_AVAILABLE);
    }
    EXPECT_EQ(value, 99);
    EXPECT_TRUE(pty.receive(1, 50).empty());
    for (uint8_t b : link.active().txBuffer) ASSERT_EQ(b, 0);
    for (uint8_t b : link.active().rxBuffer) ASSERT_EQ(b, 0);
    // Start 255 with a count of 1 is an ordinary request.
    serial::LinkGuard held = link.flags().acquire();
    modbus::ModbusRequest q;
    q.functionCode = 3;
    q.startRegister = 255;
    q.count = 1;
    modbus::modbusTransaction(link, 1, q, serial::SerialLink::activePort);
    held.release();
    EXPECT_EQ(pty.receive(8, 200).size(), 8u);
}

TEST(RegisterMap, ClosedPortSendsNothing) {
    serial::PosixPortDriver driver;
    serial::SerialLink link(driver);
    DriveLink drive(link);
    drive.map.fill(1);
    int32_t value = 0;
    EXPECT_EQ(drive.read(Reg::target, value), portNotOpen);
    EXPECT_EQ(drive.write(Reg::target, -1), portNotOpen);
    EXPECT_EQ(link.flags().linkBusy.load(), 0);
}

}  // namespace
}  // namespace selvane::drive
