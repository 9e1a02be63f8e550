#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "drive/drive_link.h"
#include "modbus/transaction.h"
#include "pty_pair.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"

namespace selvane::drive {
namespace {

// Before a drive is identified every register is absent (start 255, count 0):
// nothing can be sent to an address of a layout nobody confirmed.
TEST(RegisterMap, AbsentUntilFilledThenFollowsTheProfile) {
    RegisterMap map;
    for (int i = 0; i < registerSlotCount; ++i) EXPECT_EQ(map.slot(i), (RegisterSlot{255, 0}));
    map.fill(7);  // no such profile: nothing changes
    EXPECT_EQ(map[Reg::target], (RegisterSlot{255, 0}));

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
    map.clear();
    for (int i = 0; i < registerSlotCount; ++i) EXPECT_TRUE(map.slot(i).absent()) << i;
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
    // Nobody answers on this line: only what was sent counts.
    (void)modbus::modbusTransaction(link, 1, q, serial::SerialLink::activePort);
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

// A write before any identification: the map says absent, so nothing goes on
// the line (in particular not to register 0, the pulses per revolution).
TEST(RegisterMap, WriteBeforeIdentificationSendsNothing) {
    testing::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serial::PosixPortDriver driver;
    serial::SerialLink link(driver);
    link.active().name = pty.slavePath();
    ASSERT_EQ(link.openPort(serial::SerialLink::activePort), 0);
    DriveLink drive(link);
    drive.nodeId = 1;
    int32_t value = 99;
    for (Reg r : {Reg::pulsePerRev, Reg::target, Reg::controlWord, Reg::serialControl}) {
        EXPECT_EQ(drive.write(r, 5), modbus::REGISTER_NOT_AVAILABLE) << registerDefinition(r).name;
        EXPECT_EQ(drive.read(r, value), modbus::REGISTER_NOT_AVAILABLE)
            << registerDefinition(r).name;
    }
    EXPECT_EQ(value, 99);
    EXPECT_TRUE(pty.receive(1, 50).empty());
}

// Keeps the function code of the last request written.
class FunctionRecorder : public serial::PosixPortDriver {
public:
    bool write(serial::Handle h, const uint8_t* b, uint32_t n, uint32_t& written) override {
        if (n >= 2) lastFunction = b[1];
        return PosixPortDriver::write(h, b, n, written);
    }
    int lastFunction = -1;
};

struct Address {
    int start;  // -1: the layout lacks the register
    int count;
};

struct NamedRegister {
    Reg reg;
    bool holding;
    Address profile1;
    Address profile0;
};

// Every named register with its address in each layout, as the drive's
// register tables give them.
// clang-format off
const NamedRegister kNamedRegisters[] = {
    {Reg::pulsePerRev,      true,  {0, 1},   {0, 1}},
    {Reg::posWin,           true,  {1, 1},   {1, 1}},
    {Reg::posWinTime,       true,  {2, 1},   {2, 1}},
    {Reg::maxFollErr,       true,  {3, 2},   {3, 1}},
    {Reg::kpPosLoop,        true,  {5, 1},   {4, 1}},
    {Reg::kiPosLoop,        true,  {6, 1},   {5, 1}},
    {Reg::acceleration,     true,  {7, 1},   {6, 1}},
    {Reg::deceleration,     true,  {8, 1},   {7, 1}},
    {Reg::deltaSpacePos,    true,  {9, 2},   {8, 2}},
    {Reg::deltaSpaceNeg,    true,  {11, 2},  {10, 2}},
    {Reg::jogSpeed,         true,  {13, 1},  {12, 1}},
    {Reg::workSpeed,        true,  {14, 1},  {13, 1}},
    {Reg::startTorqTime,    true,  {-1, 0},  {14, 1}},
    {Reg::countDir,         true,  {15, 1},  {15, 1}},
    {Reg::kpCurrLoop,       true,  {-1, 0},  {16, 1}},
    {Reg::kiCurrLoop,       true,  {-1, 0},  {17, 1}},
    {Reg::maxCurr,          true,  {-1, 0},  {18, 1}},
    {Reg::startTorq,        true,  {-1, 0},  {19, 1}},
    {Reg::preset,           true,  {18, 2},  {22, 2}},
    {Reg::gearRatio,        true,  {-1, 0},  {24, 1}},
    {Reg::jogStepLenght,    true,  {20, 1},  {25, 1}},
    {Reg::serialControl,    true,  {41, 1},  {41, 1}},
    {Reg::controlWord,      true,  {42, 1},  {42, 1}},
    {Reg::target,           true,  {43, 2},  {43, 2}},
    {Reg::alarmWord,        false, {0, 1},   {0, 1}},
    {Reg::statusWord,       false, {1, 1},   {1, 1}},
    {Reg::position,         false, {2, 2},   {2, 2}},
    {Reg::speed,            false, {4, 1},   {4, 1}},
    {Reg::temperature,      false, {7, 1},   {8, 1}},
    {Reg::invalidParamMask, false, {8, 2},   {9, 2}},
    {Reg::current,          false, {11, 1},  {7, 1}},
    {Reg::swVersion,        false, {16, 1},  {14, 1}},
    {Reg::deviceIdWord,     false, {17, 1},  {15, 1}},
};
// clang-format on

// Every named register of both layouts, written and read through the drive
// layer and checked at the simulated drive's own address: one register as an
// unsigned 16-bit value (function 6 to write), a pair as a signed 32-bit value
// with the high word at the lower address (function 16), both ways.
TEST(RegisterAccess, EveryNamedRegisterAtItsAddressInBothLayouts) {
    for (int profile : {1, 0}) {
        SCOPED_TRACE("layout " + std::to_string(profile));
        sim::SimOptions options;
        options.profile = profile;
        // The drive's clock stands still: the control word written below
        // moves no axis, and the input registers keep what the test sets.
        sim::SimulatedDrive sim(options, sim::DriveTime::Manual);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        FunctionRecorder driver;
        serial::SerialLink link(driver);
        link.active().name = sim.portPath();
        ASSERT_EQ(link.openPort(serial::SerialLink::activePort), 0);
        ASSERT_EQ(link.setBaudRate(9600, serial::SerialLink::activePort), 0);
        ASSERT_EQ(link.setByteSize(8, serial::SerialLink::activePort), 0);
        ASSERT_EQ(link.setStopBits(0, serial::SerialLink::activePort), 0);
        ASSERT_EQ(link.setParity(serial::Parity::Even, serial::SerialLink::activePort), 0);
        DriveLink drive(link);
        drive.nodeId = 1;
        drive.map.fill(profile);

        int k = 0;
        for (const NamedRegister& n : kNamedRegisters) {
            const char* name = registerDefinition(n.reg).name;
            SCOPED_TRACE(name);
            ++k;
            const Address a = profile == 1 ? n.profile1 : n.profile0;
            int32_t value = 0;
            if (a.start < 0) {
                EXPECT_EQ(drive.read(n.reg, value), modbus::REGISTER_NOT_AVAILABLE);
                continue;
            }
            const auto at = static_cast<uint16_t>(a.start);
            const auto next = static_cast<uint16_t>(a.start + 1);
            auto setWord = [&](uint16_t reg, uint16_t v) {
                return n.holding ? sim.setHolding(reg, v) : sim.setInput(reg, v);
            };
            if (a.count == 1) {
                if (n.holding) {
                    const auto written = static_cast<uint16_t>(1000 + k);
                    ASSERT_EQ(drive.write(n.reg, written), 0);
                    EXPECT_EQ(driver.lastFunction, 6);
                    EXPECT_EQ(sim.holding(at), written);
                }
                const auto stored = static_cast<uint16_t>(0xFF00 + k);
                ASSERT_TRUE(setWord(at, stored));
                ASSERT_EQ(drive.read(n.reg, value), 0);
                EXPECT_EQ(driver.lastFunction, n.holding ? 3 : 4);
                EXPECT_EQ(value, 0xFF00 + k);  // unsigned
            } else {
                if (n.holding) {
                    const int32_t written = -123456 - k;  // 0xFFFE1DC0 - k
                    ASSERT_EQ(drive.write(n.reg, written), 0);
                    EXPECT_EQ(driver.lastFunction, 16);
                    EXPECT_EQ(sim.holding(at), static_cast<uint16_t>(0xFFFE));
                    EXPECT_EQ(sim.holding(next), static_cast<uint16_t>(0x1DC0 - k));
                }
                ASSERT_TRUE(setWord(at, 0x8001));
                ASSERT_TRUE(setWord(next, static_cast<uint16_t>(0x0200 + k)));
                ASSERT_EQ(drive.read(n.reg, value), 0);
                EXPECT_EQ(driver.lastFunction, n.holding ? 3 : 4);
                EXPECT_EQ(value, static_cast<int32_t>(0x80010200u + static_cast<uint32_t>(k)));
            }
        }
    }
}

}  // namespace
}  // namespace selvane::drive
