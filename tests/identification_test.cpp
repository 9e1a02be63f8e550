#include "drive/identification.h"

#include <gtest/gtest.h>

#include "form_fixture.h"

namespace selvane::drive {
namespace {

const InfoLabels english{"Model       : ", "Gear ratio  : ", "Interface   : "};

TEST(IdentityWord, Layout1Words) {
    struct Case {
        uint16_t word;
        int32_t model;
        int32_t power;
        const char* name;
        const char* interface;
        int32_t gearIndex;
        int32_t gearRatio;  // before: 99
        const char* hw;
    };
    const Case cases[] = {
        // class 3, interface 2, brake, gear code 0, hardware 5: the ratio stays
        {0x3285, 1, 0, "MOD-C", "CANOpen", -1, 99, "5"},
        {0x1000, 4, 1, "MOD-G", "ModBus RTU", 0, 1, "0"},
        {0x2400, 4, 2, "MOD-G", "EtherCAT", 0, 1, "0"},
        {0x3032, 1, 0, "MOD-B", "ModBus RTU", 2, 48, "2"},  // gear code 3
        {0x3042, 1, 0, "MOD-B", "ModBus RTU", 3, 92, "2"},  // gear code 4
        {0x3052, 1, 0, "MOD-B", "ModBus RTU", 4, 99, "2"},  // code 5: not in the list
        {0x0000, -1, 0, "", "ModBus RTU", 0, 1, "0"},       // class 0: no model
        {0x4900, -1, 0, "", "", 0, 1, "0"},                 // class 4, interface 9
        {0xF000, -1, 0, "", "ModBus RTU", 0, 1, "0"},
    };
    for (const Case& c : cases) {
        DeviceIdentity id;
        id.gearRatio = 99;
        decodeProfile1Word(c.word, id);
        SCOPED_TRACE(c.word);
        EXPECT_EQ(id.modelIndex, c.model);
        EXPECT_EQ(id.powerIndex, c.power);
        EXPECT_EQ(modelName(id.modelIndex, id.brakeVariant != 0), c.name);
        EXPECT_EQ(interfaceName(id.interfaceCode), c.interface);
        EXPECT_EQ(id.gearIndex, c.gearIndex);
        EXPECT_EQ(id.gearRatio, c.gearRatio);
        EXPECT_EQ(id.hwVersionText, c.hw);
    }
}

TEST(IdentityWord, Layout0WordsAndGearLists) {
    DeviceIdentity id;
    decodeProfile0Word(0x0100, id);
    EXPECT_EQ(id.modelIndex, 0);
    EXPECT_EQ(interfaceName(id.interfaceCode), "ProfiBus");
    EXPECT_EQ(modelName(0, false), "MOD-A");
    decodeProfile0Word(0x3080, id);
    EXPECT_EQ(modelName(id.modelIndex, id.brakeVariant != 0), "MOD-F");
    decodeProfile0Word(0x7000, id);
    EXPECT_EQ(modelName(id.modelIndex, false), "");

    struct Case {
        int32_t model;
        int32_t ratio;
        int32_t index;
        bool inList;
    };
    const Case cases[] = {{0, 32, 0, true},   {0, 47, 1, true}, {0, 48, 2, true},
                          {0, 40, -1, false}, {1, 12, 0, true}, {1, 92, 3, true},
                          {1, 47, -1, false}, {2, 40, 0, true}, {4, 1234, 0, true}};
    for (const Case& c : cases) {
        bool inList = false;
        EXPECT_EQ(gearIndexOf(c.model, c.ratio, inList), c.index) << c.model << "/" << c.ratio;
        EXPECT_EQ(inList, c.inList) << c.model << "/" << c.ratio;
    }
    EXPECT_EQ(versionText(0x0A00), "10.0");
    EXPECT_EQ(versionText(0x0105), "1.5");
}

TEST(InfoText, GearedModelAndPoweredModel) {
    DeviceIdentity id;
    id.modelIndex = 1;
    id.brakeVariant = 1;
    id.gearRatio = 48;
    id.interfaceCode = 0;
    id.hwVersionText = "2";
    id.swVersionText = versionText(0x0103);
    InfoText t = buildInfoText(id, english);
    EXPECT_EQ(t.modelLine, "Model       : MOD-C");
    EXPECT_EQ(t.text,
              "Model       : MOD-C\nGear ratio  : 48\nInterface   : ModBus RTU\n"
              "HW Version: 2\nSW Version: 1.3\n\n\n\nInterf. Rev. V3.1.0.3");

    id.modelIndex = 4;
    id.powerIndex = 1;
    id.interfaceCode = 9;  // names nothing; the label stays
    t = buildInfoText(id, english);
    EXPECT_EQ(t.modelLine, "Model       : MOD-G");
    EXPECT_EQ(t.text,
              "Model       : MOD-G 157W\n\n\nInterface   : \n"
              "HW Version: 2\nSW Version: 1.3\n\n\n\nInterf. Rev. V3.1.0.3");
    EXPECT_LE(t.modelLine.size(), 20u);
}

// Identification over the line, against drives of both layouts.
class IdentifyOverTheLine : public ::testing::Test {
protected:
    int32_t identifyWith(sim::SimOptions o) {
        f.startDrive(o);
        f.link.active().name = f.sim->portPath();
        if (f.link.openPort(serial::SerialLink::activePort) != 0) return -100;
        f.drive.nodeId = 1;
        return identifyDrive(f.drive, id, observer);
    }
    struct Observer : IdentifyObserver {
        void showGearRatio(const std::string& t) override { gear = t; }
        void profileApplied() override { ++applied; }
        std::string gear;
        int applied = 0;
    } observer;
    testing::FormFixture f;
    DeviceIdentity id;
};

TEST_F(IdentifyOverTheLine, Layout0DriveWithAListedGearRatio) {
    sim::SimOptions o;
    o.profile = 0;
    o.idWord = 0x0100;
    o.gearRatio = 47;
    o.swVersion = 0x0A00;
    EXPECT_EQ(identifyWith(o), 0);
    EXPECT_EQ(id.deviceProfile, 0);
    EXPECT_EQ(id.modelIndex, 0);
    EXPECT_EQ(id.gearIndex, 1);
    EXPECT_EQ(id.gearRatio, 47);
    EXPECT_EQ(id.swVersionText, "10.0");
    EXPECT_EQ(observer.gear, "47");
    EXPECT_EQ(observer.applied, 1);
    EXPECT_EQ(f.drive.map[Reg::gearRatio], (RegisterSlot{24, 1}));
    EXPECT_EQ(f.link.flags().linkBusy.load(), 0);
}

TEST_F(IdentifyOverTheLine, Layout0DriveWithAnUnknownGearRatioFails) {
    sim::SimOptions o;
    o.profile = 0;
    o.idWord = 0x0100;
    o.gearRatio = 40;
    EXPECT_EQ(identifyWith(o), -1);
    EXPECT_EQ(id.gearRatio, 40);
    EXPECT_EQ(observer.gear, "40");
    EXPECT_EQ(f.link.flags().linkBusy.load(), 0);
}

TEST_F(IdentifyOverTheLine, Layout1DriveThenALayout0DriveMovesTheMap) {
    sim::SimOptions o;
    o.idWord = 0x1000;
    EXPECT_EQ(identifyWith(o), 0);
    EXPECT_EQ(id.deviceProfile, 1);
    EXPECT_EQ(id.modelIndex, 4);
    EXPECT_EQ(id.swVersionText, "1.5");
    EXPECT_EQ(f.drive.map[Reg::current], (RegisterSlot{11, 1}));
    EXPECT_TRUE(f.drive.map[Reg::gearRatio].absent());

    f.link.closePort(serial::SerialLink::activePort);
    sim::SimOptions o0;
    o0.profile = 0;
    o0.idWord = 0x2000;  // model 2 has no gear list: any ratio
    EXPECT_EQ(identifyWith(o0), 0);
    EXPECT_EQ(id.deviceProfile, 0);
    EXPECT_EQ(f.drive.map[Reg::current], (RegisterSlot{7, 1}));
    EXPECT_EQ(f.drive.map[Reg::gearRatio], (RegisterSlot{24, 1}));
}

TEST_F(IdentifyOverTheLine, SilentDriveResetsTheIdentityAndKeepsTheMap) {
    sim::SimOptions o;
    o.faults = static_cast<uint16_t>(sim::Fault::Silent);
    id.modelIndex = 1;
    id.interfaceCode = 2;
    const int32_t result = identifyWith(o);
    EXPECT_EQ(result, 0x200C000);  // layout 0's probe: no reply
    EXPECT_EQ(id.modelIndex, -1);
    EXPECT_EQ(id.interfaceCode, -1);
    EXPECT_EQ(id.idWord, 0xFFFF);
    EXPECT_EQ(observer.applied, 0);
    EXPECT_EQ(f.drive.map[Reg::target], (RegisterSlot{0, 0}));
}

TEST(IdentifyClosedPort, ReturnsMinusOneAfterResetting) {
    testing::FormFixture f;
    DeviceIdentity id;
    id.modelIndex = 3;
    IdentifyObserver none;
    EXPECT_EQ(identifyDrive(f.drive, id, none), portNotOpen);
    EXPECT_EQ(id.modelIndex, -1);
}

}  // namespace
}  // namespace selvane::drive
