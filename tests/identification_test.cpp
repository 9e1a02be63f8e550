#include "drive/identification.h"

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "modbus/transaction.h"
#include "model_port.h"
#include "sim/rtu_slave.h"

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
        // class 3, interface 2, brake, gear code 0, hardware 5: a gear the
        // model is not built with, so no ratio
        {0x3285, 1, 0, "MOD-C", "CANOpen", -1, -1, "5"},
        {0x1000, 4, 1, "MOD-G", "ModBus RTU", 0, 1, "0"},
        {0x2400, 4, 2, "MOD-G", "EtherCAT", 0, 1, "0"},
        {0x3032, 1, 0, "MOD-B", "ModBus RTU", 2, 48, "2"},   // gear code 3
        {0x3042, 1, 0, "MOD-B", "ModBus RTU", 3, 92, "2"},   // gear code 4
        {0x3052, 1, 0, "MOD-B", "ModBus RTU", -1, -1, "2"},  // code 5: not in the list
        {0x0000, -1, 0, "", "ModBus RTU", 0, 1, "0"},        // class 0: no model
        {0x4900, -1, 0, "", "", 0, 1, "0"},                  // class 4, interface 9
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
    // Records what identification shows, and whether it did so while it
    // held the link (the pages must be adapted only once it is free).
    struct Observer : IdentifyObserver {
        explicit Observer(serial::LinkFlags& l) : flags(l) {}
        void showGearRatio(const std::string& t) override { gear = t; }
        void profileApplied() override {
            ++applied;
            if (flags.linkBusy.load() != 0) ++appliedUnderTheLink;
        }
        serial::LinkFlags& flags;
        std::string gear;
        int applied = 0;
        int appliedUnderTheLink = 0;
    };
    testing::FormFixture f;
    Observer observer{f.link.flags()};
    DeviceIdentity id;
};

// Layout-0 drives of every model, with their gear lists. The identification
// word is read from input register 15 (function 4) after the layout-1 probe
// of input 17 failed; a read of any other register decodes another drive.
TEST(IdentifyLayout0, EveryModelNameGearAndVersion) {
    struct Case {
        uint16_t word;
        uint16_t gear;
        int32_t result;
        int32_t model;
        const char* line;       // the model line as shown
        const char* interface;  // the interface line of the information text
        const char* hw;
        int32_t gearIndex;
    };
    const Case cases[] = {
        {0x0108, 32, 0, 0, "Model       : MOD-A", "Interface   : ProfiBus", "8", 0},
        {0x0089, 48, 0, 0, "Model       : MOD-A", "Interface   : ModBus RTU", "9", 2},
        {0x0100, 47, 0, 0, "Model       : MOD-A", "Interface   : ProfiBus", "0", 1},
        {0x120A, 12, 0, 1, "Model       : MOD-B", "Interface   : CANOpen", "10", 0},
        {0x138B, 24, 0, 1, "Model       : MOD-C", "Interface   : PowerLINK", "11", 1},
        {0x140D, 48, 0, 1, "Model       : MOD-B", "Interface   : EtherCAT", "13", 2},
        {0x100C, 92, 0, 1, "Model       : MOD-B", "Interface   : ModBus RTU", "12", 3},
        {0x250E, 40, 0, 2, "Model       : MOD-D", "Interface   : ModBus TCP", "14", 0},
        {0x268F, 1, 0, 2, "Model       : MOD-E", "Interface   : EtherNet IP", "15", 0},
        {0x3700, 47, 0, 3, "Model       : MOD-D", "Interface   : ProfiNet IRT", "0", 0},
        {0x3081, 47, 0, 3, "Model       : MOD-F", "Interface   : ModBus RTU", "1", 0},
        {0x4000, 47, 0, 4, "Model       : MOD-G", "Interface   : ModBus RTU", "0", 0},
        {0x4080, 47, 0, 4, "Model       : MOD-G", "Interface   : ModBus RTU", "0", 0},
        {0x5800, 47, 0, 5, "Model       : ", "Interface   : ", "0", 0},
        // A ratio the model's list lacks: every read answered, yet no drive we know.
        {0x0100, 40, gearRatioUnknown, 0, "Model       : MOD-A", "Interface   : ProfiBus", "0", -1},
        {0x1100, 47, gearRatioUnknown, 1, "Model       : MOD-B", "Interface   : ProfiBus", "0", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.word << " gear " << std::dec << c.gear);
        testing::FormFixture f;
        sim::SimOptions o;
        o.profile = 0;
        o.idWord = c.word;
        o.gearRatio = c.gear;
        o.swVersion = 0x0A03;
        f.startDrive(o);
        f.link.active().name = f.sim->portPath();
        ASSERT_EQ(f.link.openPort(serial::SerialLink::activePort), 0);
        f.drive.nodeId = 1;
        struct : IdentifyObserver {
            void showGearRatio(const std::string& t) override { gear = t; }
            std::string gear;
        } observer;
        DeviceIdentity id;
        EXPECT_EQ(identifyDrive(f.drive, id, observer), c.result);
        EXPECT_EQ(id.deviceProfile, 0);
        EXPECT_EQ(id.modelIndex, c.model);
        const InfoText info = buildInfoText(id, english);
        EXPECT_EQ(info.modelLine, c.line);
        EXPECT_NE(info.text.find(std::string(c.interface) + "\n"), std::string::npos) << info.text;
        EXPECT_EQ(id.hwVersionText, c.hw);
        EXPECT_EQ(id.swVersionText, "10.3");
        EXPECT_EQ(id.gearRatio, c.gear);
        EXPECT_EQ(id.gearIndex, c.gearIndex);
        EXPECT_EQ(observer.gear, std::to_string(c.gear));
        // The map holds layout 0 after a success and nothing after a failure.
        EXPECT_EQ(f.drive.map[Reg::gearRatio],
                  (c.result == 0 ? RegisterSlot{24, 1} : RegisterSlot{255, 0}));
    }
}

TEST(IdentifyLayout1, ClassesGearCodesAndPower) {
    struct Case {
        uint16_t word;
        int32_t result;
        const char* text;  // the whole information text
    };
    const Case cases[] = {
        {0x3032, 0,
         "Model       : MOD-B\nGear ratio  : 48\nInterface   : ModBus RTU\nHW Version: 2\n"
         "SW Version: 1.5\n\n\n\nInterf. Rev. V3.1.0.3"},
        {0x3010, 0,
         "Model       : MOD-B\nGear ratio  : 12\nInterface   : ModBus RTU\nHW Version: 0\n"
         "SW Version: 1.5\n\n\n\nInterf. Rev. V3.1.0.3"},
        {0x37A9, 0,
         "Model       : MOD-C\nGear ratio  : 24\nInterface   : ProfiNet IRT\nHW Version: 9\n"
         "SW Version: 1.5\n\n\n\nInterf. Rev. V3.1.0.3"},
        {0x3F4F, 0,
         "Model       : MOD-B\nGear ratio  : 92\nInterface   : \nHW Version: 15\n"
         "SW Version: 1.5\n\n\n\nInterf. Rev. V3.1.0.3"},
        {0x1000, 0,
         "Model       : MOD-G 157W\n\n\nInterface   : ModBus RTU\nHW Version: 0\n"
         "SW Version: 1.5\n\n\n\nInterf. Rev. V3.1.0.3"},
        {0x2580, 0,
         "Model       : MOD-G 250W\n\n\nInterface   : ModBus TCP\nHW Version: 0\n"
         "SW Version: 1.5\n\n\n\nInterf. Rev. V3.1.0.3"},
        {0x40F0, 0,
         "Model       : \nGear ratio  : 1\nInterface   : ModBus RTU\nHW Version: 0\n"
         "SW Version: 1.5\n\n\n\nInterf. Rev. V3.1.0.3"},
        // The geared model with a gear code its list lacks (0, 5..7): the
        // drive is identified, its gear ratio unknown.
        {0x3285, 0,
         "Model       : MOD-C\nGear ratio  : unknown\nInterface   : CANOpen\nHW Version: 5\n"
         "SW Version: 1.5\n\n\n\nInterf. Rev. V3.1.0.3"},
        {0x3070, 0,
         "Model       : MOD-B\nGear ratio  : unknown\nInterface   : ModBus RTU\nHW Version: 0\n"
         "SW Version: 1.5\n\n\n\nInterf. Rev. V3.1.0.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.word);
        testing::FormFixture f;
        sim::SimOptions o;
        o.idWord = c.word;
        f.startDrive(o);
        f.link.active().name = f.sim->portPath();
        ASSERT_EQ(f.link.openPort(serial::SerialLink::activePort), 0);
        f.drive.nodeId = 1;
        IdentifyObserver quiet;
        DeviceIdentity id;
        id.gearRatio = 47;  // the drive before: never kept
        EXPECT_EQ(identifyDrive(f.drive, id, quiet), c.result);
        EXPECT_EQ(id.deviceProfile, 1);
        EXPECT_EQ(buildInfoText(id, english).text, c.text);
        EXPECT_EQ(f.drive.map[Reg::current],
                  (c.result == 0 ? RegisterSlot{11, 1} : RegisterSlot{255, 0}));
    }
}

TEST_F(IdentifyOverTheLine, PagesAreAdaptedOnlyOnceTheLinkIsFree) {
    sim::SimOptions o;
    o.profile = 0;
    o.idWord = 0x0100;
    o.gearRatio = 47;
    EXPECT_EQ(identifyWith(o), 0);
    EXPECT_EQ(observer.applied, 1);
    EXPECT_EQ(observer.appliedUnderTheLink, 0);
    EXPECT_EQ(f.link.flags().linkBusy.load(), 0);

    ASSERT_EQ(f.link.closePort(serial::SerialLink::activePort), 0);
    sim::SimOptions o1;
    EXPECT_EQ(identifyWith(o1), 0);
    EXPECT_EQ(observer.applied, 2);
    EXPECT_EQ(observer.appliedUnderTheLink, 0);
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

    ASSERT_EQ(f.link.closePort(serial::SerialLink::activePort), 0);
    sim::SimOptions o0;
    o0.profile = 0;
    o0.idWord = 0x2000;  // model 2 has no gear list: any ratio
    EXPECT_EQ(identifyWith(o0), 0);
    EXPECT_EQ(id.deviceProfile, 0);
    EXPECT_EQ(f.drive.map[Reg::current], (RegisterSlot{7, 1}));
    EXPECT_EQ(f.drive.map[Reg::gearRatio], (RegisterSlot{24, 1}));
}

TEST_F(IdentifyOverTheLine, SilentDriveResetsTheIdentityAndLeavesTheMapAbsent) {
    sim::SimOptions o;
    o.faults = sim::faultBit(sim::Fault::Silent);
    id.modelIndex = 1;
    id.interfaceCode = 2;
    const int32_t result = identifyWith(o);
    EXPECT_EQ(result, 0x200C000);  // layout 0's probe: no reply
    EXPECT_EQ(id.modelIndex, -1);
    EXPECT_EQ(id.interfaceCode, -1);
    EXPECT_EQ(id.idWord, 0xFFFF);
    EXPECT_EQ(observer.applied, 0);
    for (int i = 0; i < registerSlotCount; ++i) EXPECT_TRUE(f.drive.map.slot(i).absent()) << i;
}

// A drive identified once, then refusing: the map of the drive before is gone.
TEST_F(IdentifyOverTheLine, AFailedIdentificationForgetsTheLayout) {
    sim::SimOptions o;
    ASSERT_EQ(identifyWith(o), 0);
    ASSERT_EQ(f.drive.map[Reg::target], (RegisterSlot{43, 2}));
    f.sim->setFaults(sim::faultBit(sim::Fault::Exception));
    EXPECT_NE(identifyDrive(f.drive, id, observer), 0);
    for (int i = 0; i < registerSlotCount; ++i) EXPECT_TRUE(f.drive.map.slot(i).absent()) << i;
    int32_t value = 0;
    EXPECT_EQ(f.drive.write(Reg::target, 5), modbus::REGISTER_NOT_AVAILABLE);
    EXPECT_EQ(f.drive.read(Reg::position, value), modbus::REGISTER_NOT_AVAILABLE);
}

TEST(IdentifyClosedPort, ReturnsMinusOneAfterResetting) {
    testing::FormFixture f;
    DeviceIdentity id;
    id.modelIndex = 3;
    IdentifyObserver none;
    EXPECT_EQ(identifyDrive(f.drive, id, none), portNotOpen);
    EXPECT_EQ(id.modelIndex, -1);
    EXPECT_TRUE(f.drive.map[Reg::target].absent());
}

// Identification asked for by a thread that already holds the link (lower on
// its own stack) gives up at once and changes nothing.
TEST_F(IdentifyOverTheLine, AThreadHoldingTheLinkGetsNoIdentification) {
    sim::SimOptions o;
    ASSERT_EQ(identifyWith(o), 0);
    const int answered = f.sim->requestsAnswered();
    const serial::LinkGuard held = f.drive.acquire();
    ASSERT_TRUE(held);
    EXPECT_EQ(identifyDrive(f.drive, id, observer), linkUnavailable);
    EXPECT_EQ(id.modelIndex, 1);
    EXPECT_EQ(f.drive.map[Reg::target], (RegisterSlot{43, 2}));
    EXPECT_EQ(f.sim->requestsAnswered(), answered);
    EXPECT_EQ(observer.applied, 1);
}

// Identification against drives that answer late, answer a stale question,
// or answer nothing, on a port played from a script on a virtual clock: the
// requests and the moment each went out are examined without waiting. The
// drive behind the script answers from the simulator's register model of its
// layout unless the case says otherwise for one request.
using testing::Arrival;
using testing::Request;

constexpr Request in1(uint16_t reg) { return {4, reg, 1}; }
constexpr Request hold1(uint16_t reg) { return {3, reg, 1}; }
// Layout 1: identification word input 17, software version input 16.
// Layout 0: identification word input 15, software version input 14, gear
// ratio holding 24.
constexpr Request id1 = in1(17), sw1 = in1(16), id0 = in1(15), sw0 = in1(14), gear0 = hold1(24);

std::vector<uint8_t> withCrc(std::vector<uint8_t> frame) {
    sim::appendCrc(frame);
    return frame;
}
std::vector<uint8_t> wordReply(uint8_t function, uint16_t value) {
    return withCrc({1, function, 2, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}
std::vector<uint8_t> refusal(uint8_t function, uint8_t code) {
    return withCrc({1, static_cast<uint8_t>(function | 0x80), code});
}

// What the drive does with request number n (0 first): its own answer at
// once (the default), nothing, or other bytes at another moment.
struct Scripted {
    std::optional<uint32_t> answerAfterMs;        // its own answer, this late
    std::optional<std::vector<uint8_t>> replace;  // these bytes instead, 1 ms after the request
    bool silent = false;
};

class ScriptedIdentification {
public:
    void start(int profile, std::function<Scripted(std::size_t n, const Request&)> script) {
        sim::SimOptions o;
        o.profile = profile;
        model = std::make_unique<sim::DriveModel>(o);
        port.answer = [this, script](std::span<const uint8_t> request, uint32_t at) {
            const Request r = testing::decodeRequest(request);
            const std::size_t n = sent.size();
            sent.push_back({r, at});
            const Scripted s = script(n, r);
            if (s.silent) return std::vector<Arrival>{};
            if (s.replace) return testing::arriving(at + 1, *s.replace);
            return testing::arriving(at + s.answerAfterMs.value_or(1),
                                     sim::replyTo(*model, request, 0));
        };
        link.active().name = "ttyScripted";
        EXPECT_EQ(link.openPort(serial::SerialLink::activePort), 0);
        drive.nodeId = 1;
    }
    Result identify() { return identifyDrive(drive, id, quiet, &trace); }
    std::vector<Request> requests() const {
        std::vector<Request> out;
        for (const Sent& s : sent) out.push_back(s.request);
        return out;
    }

    struct Sent {
        Request request;
        uint32_t at;
    };
    testing::VirtualClock clock;
    testing::ScriptedPort port{clock};
    serial::SerialLink link{port, clock};
    DriveLink drive{link};
    std::unique_ptr<sim::DriveModel> model;
    std::vector<Sent> sent;
    DeviceIdentity id;
    IdentifyObserver quiet;
    IdentifyTrace trace;
};

// Where every reply comes in time, layout 1 is read as it always was: the
// word, then the software version; layout 0 adds one read of its word at the
// end (the layout was chosen after a read that failed). After a drive that
// refused the layout-1 read nothing can come late; after one that did not
// answer, the layout-0 read waits until no late reply can come any more.
TEST(IdentifyScripted, InTimeDrivesOfBothLayouts) {
    struct Case {
        const char* name;
        int profile;
        bool silentOnUnknown;  // no reply for a register the layout lacks
        std::vector<Request> wire;
        uint32_t layout0ReadAfterMs;  // the layout-0 read at least this long after the first
        const char* model;
    };
    const Case cases[] = {
        {"layout 1", 1, false, {id1, sw1}, 0, "MOD-B"},
        {"layout 0 refusing input 17", 0, false, {id1, id0, sw0, gear0, id0}, 0, "MOD-A"},
        {"layout 0 silent on input 17", 0, true, {id1, id0, sw0, gear0, id0}, 500, "MOD-A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIdentification t;
        t.start(c.profile, [&](std::size_t n, const Request&) {
            Scripted s;
            s.silent = c.silentOnUnknown && n == 0;
            return s;
        });
        EXPECT_EQ(t.identify(), 0);
        EXPECT_EQ(t.requests(), c.wire);
        EXPECT_EQ(t.id.deviceProfile, c.profile);
        EXPECT_EQ(modelName(t.id.modelIndex, t.id.brakeVariant != 0), c.model);
        EXPECT_EQ(t.id.swVersionText, "1.5");
        if (c.profile == 0) {
            const uint32_t gap = t.sent[1].at - t.sent[0].at;
            EXPECT_GE(gap, c.layout0ReadAfterMs);
            // A refusal is an answer: no wait for a late one (the failed
            // transaction's own look at the quiet line, 40 ms, and the
            // request pause only); else the wait and the pause on top.
            EXPECT_LE(gap, c.layout0ReadAfterMs == 0 ? 100u : c.layout0ReadAfterMs + 20);
        }
    }
}

// A layout-1 drive whose first reply comes late: whatever happens to the
// late reply, the drive is identified as what it is, and every answer taken
// provably belongs to its question.
TEST(IdentifyScripted, LateFirstRepliesOfALayout1Drive) {
    struct Case {
        const char* name;
        std::function<Scripted(std::size_t, const Request&)> script;
        std::vector<Request> wire;
        uint32_t lateBytesThrownAway;
    };
    const Case cases[] = {
        // Late by 150 ms: missed; the drive refuses the layout-0 read, so its
        // word is read again before identification gives up.
        {"late once, layout-0 read refused",
         [](std::size_t n, const Request&) {
             Scripted s;
             if (n == 0) s.answerAfterMs = 150;
             if (n == 1) s.replace = refusal(4, 2);
             return s;
         },
         {id1, id0, id1, sw1, id1},
         0},
        // The same drive answering the layout-0 read (its input 15 exists):
        // the layout-0 gear read is refused, and all is tried again.
        {"late once, layout-0 read answered",
         [](std::size_t n, const Request&) {
             Scripted s;
             if (n == 0) s.answerAfterMs = 150;
             return s;
         },
         {id1, id0, sw0, gear0, id1, sw1, id1},
         0},
        // Late by 350 ms, then deaf to the next request: the late reply comes
        // while the line is let quiet, and tells that the drive is there.
        {"late then silent",
         [](std::size_t n, const Request&) {
             Scripted s;
             if (n == 0) s.answerAfterMs = 350;
             s.silent = n == 1;
             return s;
         },
         {id1, id0, id1, sw1, id1},
         7},
        // Late by 520 ms, past the quiet wait: the stale word is taken for the
        // layout-0 read's answer, and the drive answers every layout-0 read
        // after it. Only the word read again at the end shows the mistake.
        {"stale word taken, every layout-0 read answered",
         [](std::size_t n, const Request&) {
             Scripted s;
             if (n == 0) s.answerAfterMs = 520;
             s.silent = n == 1;
             if (n == 3) s.replace = wordReply(3, 47);  // a gear register after all
             return s;
         },
         {id1, id0, sw0, gear0, id0, id1, sw1, id1},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIdentification t;
        t.start(1, c.script);
        EXPECT_EQ(t.identify(), 0);
        EXPECT_EQ(t.requests(), c.wire);
        EXPECT_EQ(t.id.deviceProfile, 1);
        EXPECT_EQ(t.id.idWord, 0x3032);
        EXPECT_EQ(modelName(t.id.modelIndex, t.id.brakeVariant != 0), "MOD-B");
        EXPECT_EQ(t.id.gearRatio, 48);
        EXPECT_EQ(t.id.swVersionText, "1.5");
        EXPECT_EQ(t.drive.map[Reg::jogSpeed], (RegisterSlot{13, 1}));
        uint32_t thrownAway = 0;
        for (const IdentifyStep& s : t.trace.steps)
            if (s.kind == IdentifyStep::Kind::lateReply) thrownAway += s.value;
        EXPECT_EQ(thrownAway, c.lateBytesThrownAway);
    }
}

// Failures say what was tried, read by read.
TEST(IdentifyScripted, FailuresNameWhatWasTried) {
    struct Case {
        const char* name;
        int profile;
        std::function<Scripted(std::size_t, const Request&)> script;
        std::vector<Request> wire;
        int32_t result;
        const char* text;
    };
    const char* refused2 =
        "was refused with exception 2 (illegal data address: the drive has no such register)";
    const Case cases[] = {
        {"silent",
         1,
         [](std::size_t, const Request&) {
             return Scripted{std::nullopt, std::nullopt, true};
         },
         {id1, id0},
         0x200C000,
         "the layout-1 identification read (input 17) got no answer, then the layout-0 "
         "identification read (input 15) got no answer"},
        // Deaf to input 17, refusing input 15: there, but no drive of ours.
        {"no answer, then refused",
         1,
         [](std::size_t, const Request& r) {
             Scripted s;
             s.silent = r == id1;
             if (r == id0) s.replace = refusal(4, 2);
             return s;
         },
         {id1, id0, id1, id0},
         0x200C000,
         nullptr},
        // A word that is another each time it is read: never confirmed.
        {"a word that changes",
         0,
         [n = 0](std::size_t, const Request& r) mutable {
             Scripted s;
             if (r == id0) s.replace = wordReply(4, static_cast<uint16_t>(0x0100 + n++));
             return s;
         },
         {id1, id0, sw0, gear0, id0, id1, id0, sw0, gear0, id0},
         identityUnconfirmed,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIdentification t;
        t.start(c.profile, c.script);
        EXPECT_EQ(t.identify(), c.result);
        EXPECT_EQ(t.requests(), c.wire);
        EXPECT_EQ(t.id.modelIndex, -1);
        for (int i = 0; i < registerSlotCount; ++i) EXPECT_TRUE(t.drive.map.slot(i).absent()) << i;
        if (c.text != nullptr) {
            EXPECT_EQ(describeIdentification(t.trace), c.text);
        }
    }
    // The two above whose text is long, in full.
    {
        ScriptedIdentification t;
        t.start(1, cases[1].script);
        (void)t.identify();  // checked above
        const std::string once = std::string(
                                     "the layout-1 identification read (input 17) got no "
                                     "answer, then the layout-0 identification read "
                                     "(input 15) ") +
                                 refused2;
        EXPECT_EQ(describeIdentification(t.trace), once + "; tried again from the start: " + once);
    }
    {
        ScriptedIdentification t;
        int n = 0;
        t.start(0, [&n](std::size_t, const Request& r) {
            Scripted s;
            if (r == id0) s.replace = wordReply(4, static_cast<uint16_t>(0x0100 + n++));
            return s;
        });
        (void)t.identify();  // checked above
        EXPECT_NE(describeIdentification(t.trace).find(
                      "the identification word read again (input 15) gave 0x0101 where the "
                      "first read gave 0x0100; tried again from the start: "),
                  std::string::npos)
            << describeIdentification(t.trace);
    }
}

// A drive lost before may still send the reply to a request that failed:
// the word a reconnect decides on is read again, even from a drive that
// answers in time. A drive whose gear code its model lacks is identified
// (the gear ratio unknown) and not read again: every read answered in time
// and none failed before.
TEST(IdentifyScripted, AReplyOutstandingFromBeforeIsNotTakenOnTrust) {
    ScriptedIdentification t;
    t.start(1, [](std::size_t, const Request&) { return Scripted{}; });
    t.link.active().replyOutstanding = true;
    EXPECT_EQ(t.identify(), 0);
    EXPECT_EQ(t.requests(), (std::vector<Request>{id1, sw1, id1}));

    ScriptedIdentification g;
    g.start(1, [](std::size_t, const Request& r) {
        Scripted s;
        if (r == id1) s.replace = wordReply(4, 0x3285);  // gear code 0
        return s;
    });
    EXPECT_EQ(g.identify(), 0);
    EXPECT_EQ(g.requests(), (std::vector<Request>{id1, sw1}));
    EXPECT_EQ(g.id.gearIndex, -1);
}

}  // namespace
}  // namespace selvane::drive
