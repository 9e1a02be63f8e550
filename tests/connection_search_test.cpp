#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "common/strict_int.h"
#include "deadline.h"
#include "form/line_memory.h"
#include "form_fixture.h"
#include "net/line_driver.h"
#include "sim/tcp_bridge.h"

namespace selvane::form {
namespace {

using namespace std::chrono_literals;
using testing::FormFixture;
using C = ui::Control;

// Remembers the line settings in force whenever a request is written, and
// counts the times the device is opened.
class RecordingDriver : public serial::PosixPortDriver {
public:
    serial::Handle open(const std::string& path, serial::OpenFailure& failure) override {
        ++opens;
        return PosixPortDriver::open(path, failure);
    }
    int opens = 0;
    bool setLineState(serial::Handle h, const serial::LineSettings& s) override {
        last_ = {s.baudRate, static_cast<int>(s.parity)};
        return PosixPortDriver::setLineState(h, s);
    }
    bool write(serial::Handle h, const uint8_t* b, uint32_t n, uint32_t& written) override {
        ++writes;
        if (attempts.empty() || attempts.back() != last_) attempts.push_back(last_);
        return PosixPortDriver::write(h, b, n, written);
    }
    std::vector<std::pair<uint32_t, int>> attempts;
    int writes = 0;

private:
    std::pair<uint32_t, int> last_{0, -1};
};

class ConnectionSearchTest : public ::testing::Test {
protected:
    ConnectionSearchTest() : f({}, &driver) {}
    void startAt(uint32_t baud, sim::Parity parity, uint16_t faults = 0) {
        sim::SimOptions o;
        o.baud = baud;
        o.parity = parity;
        o.faults = faults;
        f.startDrive(o);
        f.form.FormCreate(1033);
    }
    // Every frame that reached the simulated drive, answered or not.
    int framesAtTheDrive() const {
        return f.sim->requestsAnswered() + f.sim->framesIgnored() + f.sim->badCrcFrames();
    }
    void search() {
        const testing::Deadline deadline(20s, "connection search");
        f.form.connectionSearch().Button_enterCOMClick();
    }
    // Every text the connection page's progress line showed, without repeats.
    void recordProgress() {
        f.view.onText = [this](ui::Control c, const std::string& text) {
            if (c == C::Label_connectDetail && (progress.empty() || progress.back() != text))
                progress.push_back(text);
        };
    }
    std::vector<std::string> progress;
    RecordingDriver driver;
    FormFixture f;
};

TEST_F(ConnectionSearchTest, FindsA19200OddDriveOnTheSixthAttempt) {
    startAt(19200, sim::Parity::Odd);
    const std::string port = f.sim->portPath();
    ASSERT_EQ(f.view.text(C::ComboEdit_COMPorts), port);
    recordProgress();
    search();

    const std::vector<std::pair<uint32_t, int>> order = {{9600, 2},  {9600, 0},  {9600, 1},
                                                         {19200, 2}, {19200, 0}, {19200, 1}};
    EXPECT_EQ(driver.attempts, order);
    EXPECT_EQ(f.form.navigation().currentPage(), page::main);
    // The port stayed open from the first attempt to the last: its line was
    // set anew each time, so no other program could open it in between.
    EXPECT_EQ(driver.opens, 1);
    EXPECT_TRUE(f.view.visible(C::Panel_main));
    EXPECT_EQ(f.view.text(C::ComboEdit_baudRate), "19200");
    EXPECT_EQ(f.view.text(C::ComboEdit_parityBit), "ODD");
    EXPECT_EQ(f.form.connection().parityIndex(), 1);
    EXPECT_FALSE(f.form.connection().connectFailed());
    EXPECT_FALSE(f.view.visible(C::Label_connectionError));
    EXPECT_EQ(f.drive.nodeId, 1);
    EXPECT_TRUE(f.view.timerEnabled(ui::TimerId::Timer1));
    // The default simulated drive: layout 1, model class 3 without brake.
    EXPECT_EQ(f.form.identity().modelLine, "Model       : MOD-B");
    EXPECT_EQ(f.view.text(C::Text_infoShort), "Model       : MOD-B");
    EXPECT_TRUE(f.view.visible(C::Text_infoShort));

    // The line being tried was shown before each attempt, then what answered.
    const std::string on = " on " + port + ", node 1 …";
    EXPECT_EQ(progress, (std::vector<std::string>{
                            "Trying 9600 baud, EVEN (1 of 6)" + on,
                            "Trying 9600 baud, NO PARITY (2 of 6)" + on,
                            "Trying 9600 baud, ODD (3 of 6)" + on,
                            "Trying 19200 baud, EVEN (4 of 6)" + on,
                            "Trying 19200 baud, NO PARITY (5 of 6)" + on,
                            "Trying 19200 baud, ODD (6 of 6)" + on,
                            "Drive found at 19200 baud, ODD, node 1 (attempt 6 of 6)",
                        }));
    // The five failed attempts put dashes in the position; the drive found,
    // they are gone, and the first tick shows what the drive holds.
    EXPECT_EQ(f.view.text(C::Edit_position), "");
    f.form.polling().Timer1Timer();
    EXPECT_EQ(f.view.text(C::Edit_position), "0");
}

TEST_F(ConnectionSearchTest, SilentLineTriesAllSixThenGivesUpWithSelectorsBack) {
    startAt(9600, sim::Parity::Even, sim::faultBit(sim::Fault::Silent));
    recordProgress();
    search();

    EXPECT_EQ(driver.attempts.size(), 6u);
    EXPECT_EQ(f.form.navigation().currentPage(), page::connection);
    EXPECT_EQ(f.view.text(C::ComboEdit_baudRate), "9600");
    EXPECT_EQ(f.view.text(C::ComboEdit_parityBit), "EVEN");
    EXPECT_TRUE(f.form.connection().connectFailed());
    EXPECT_TRUE(f.view.visible(C::Label_connectionError));
    EXPECT_TRUE(f.view.visible(C::Button_Fw));
    EXPECT_FALSE(f.view.visible(C::Text_infoShort));
    // The port stays open with the sixth attempt's line.
    EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));
    EXPECT_EQ(driver.attempts.back(), (std::pair<uint32_t, int>{19200, 1}));
    // No drive was identified: every register is absent.
    EXPECT_TRUE(f.drive.map[drive::Reg::target].absent());
    // Six lines tried, then what was tried and what to check.
    ASSERT_EQ(progress.size(), 7u);
    EXPECT_EQ(progress[5],
              "Trying 19200 baud, ODD (6 of 6) on " + f.sim->portPath() + ", node 1 …");
    const std::string& last = progress.back();
    EXPECT_EQ(last.rfind("No answer from node 1 on " + f.sim->portPath() +
                             " at 9600 and 19200 baud, with EVEN, NO PARITY and ODD.",
                         0),
              0u)
        << last;
    for (const char* check : {"cable", "node id", "termination", "power"})
        EXPECT_NE(last.find(check), std::string::npos) << check;
    EXPECT_TRUE(f.view.visible(C::Label_connectDetail));

    // The next press clears the flag before anything else; the drive now
    // answers at the first combination.
    f.sim->setFaults(0);
    search();
    EXPECT_FALSE(f.form.connection().connectFailed());
    EXPECT_EQ(f.form.navigation().currentPage(), page::main);
    EXPECT_FALSE(f.view.visible(C::Label_connectionError));
}

// Through a network gateway the drive's speed and parity are set on the
// gateway: the search tries once, says so, and leaves the selectors alone
// (the drive behind the gateway is at 19200 baud, ODD; ours say 9600, EVEN).
TEST(ConnectionSearchNetwork, TriesTheGatewayOnceAndSaysSo) {
    net::LineDriver driver(100);
    FormFixture f({}, &driver);
    sim::SimOptions o;
    o.baud = 19200;
    o.parity = sim::Parity::Odd;
    f.startDrive(o);
    sim::TcpBridge bridge([&f] { return f.sim->portPath(); }, o.baud, o.parity, net::Framing::Mbap);
    std::string error;
    ASSERT_TRUE(bridge.start(0, &error)) << error;
    f.portNames = {bridge.address()};
    f.form.FormCreate(1033);
    ASSERT_EQ(f.view.text(C::ComboEdit_COMPorts), bridge.address());
    std::vector<std::string> progress;
    f.view.onText = [&progress](ui::Control c, const std::string& text) {
        if (c == C::Label_connectDetail && (progress.empty() || progress.back() != text))
            progress.push_back(text);
    };
    {
        const testing::Deadline deadline(20s, "connection search");
        f.form.connectionSearch().Button_enterCOMClick();
    }
    EXPECT_EQ(progress, (std::vector<std::string>{
                            "Trying through the gateway " + bridge.address() +
                                ", node 1 (the speed and parity are the gateway's: one attempt) …",
                            "Drive found through the gateway, node 1",
                        }));
    EXPECT_EQ(f.form.navigation().currentPage(), page::main);
    EXPECT_EQ(f.view.text(C::ComboEdit_baudRate), "9600");
    EXPECT_EQ(f.view.text(C::ComboEdit_parityBit), "EVEN");
    EXPECT_EQ(f.form.identity().modelLine, "Model       : MOD-B");
    // The status line names no speed or parity of ours: they are the gateway's.
    const std::string status = f.view.text(C::Label_linkStatus);
    EXPECT_EQ(status.rfind("Drive answering · ", 0), 0u) << status;
    EXPECT_NE(status.find(" failed · node 1 · " + bridge.address()), std::string::npos) << status;

    // A silent drive: one attempt, then what to check on a gateway.
    f.sim->setFaults(sim::faultBit(sim::Fault::Silent));
    progress.clear();
    f.form.connection().disconnect();
    {
        const testing::Deadline deadline(20s, "connection search");
        f.form.connectionSearch().Button_enterCOMClick();
    }
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress.back().rfind(
                  "No answer from node 1 through the gateway " + bridge.address() + ".", 0),
              0u)
        << progress.back();
    EXPECT_EQ(f.view.text(C::ComboEdit_baudRate), "9600");
    EXPECT_EQ(f.view.text(C::ComboEdit_parityBit), "EVEN");
}

// Moving the pointer over the port choice refreshes the list, which closes
// the port. During a search that would pull the port from under the
// identification; the search must find the drive all the same.
TEST_F(ConnectionSearchTest, PointerOverThePortListDuringTheSearchDoesNotBreakIt) {
    startAt(9600, sim::Parity::Even);
    int moves = 0;
    f.view.onProcessEvents = [&] {
        ++moves;
        f.form.connection().ComboEdit_COMPortsMouseMove();
    };
    search();
    f.view.onProcessEvents = nullptr;
    EXPECT_GT(moves, 1);  // before the first attempt and while the pages adapt
    EXPECT_EQ(f.form.navigation().currentPage(), page::main);
    EXPECT_FALSE(f.view.visible(C::Label_connectionError));
    EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));
    EXPECT_EQ(driver.attempts.size(), 1u);
}

// The window closes while the search runs (after its first, unanswered
// attempt): the search ends there. Nothing more reaches the drive, the port
// stays closed, no timer starts and the window is not touched any more.
TEST_F(ConnectionSearchTest, ClosingTheWindowEndsTheSearch) {
    startAt(19200, sim::Parity::Odd);  // would answer at the sixth attempt
    int framesAtClose = -1;
    int writesAtClose = -1;
    int touchesAtClose = -1;
    int attemptsSeen = 0;
    f.view.onProcessEvents = [&] {
        // The first time is before the first attempt; the second after it failed.
        if (++attemptsSeen != 2) return;
        f.form.FormDestroy();
        framesAtClose = framesAtTheDrive();
        writesAtClose = driver.writes;
        touchesAtClose = f.view.touches;
    };
    search();
    f.view.onProcessEvents = nullptr;
    ASSERT_GE(framesAtClose, 1);
    EXPECT_TRUE(f.form.closed());
    EXPECT_EQ(driver.writes, writesAtClose);
    EXPECT_EQ(framesAtTheDrive(), framesAtClose);
    EXPECT_EQ(f.view.touches, touchesAtClose);
    EXPECT_FALSE(f.link.isOpen(serial::SerialLink::activePort));
    EXPECT_FALSE(f.view.timerEnabled(ui::TimerId::Timer1));
    EXPECT_EQ(f.form.navigation().currentPage(), page::connection);

    // Later presses and clicks change nothing either.
    f.form.connectionSearch().Button_enterCOMClick();
    f.form.navigation().Button_homeClick();
    EXPECT_EQ(driver.writes, writesAtClose);
    EXPECT_FALSE(f.link.isOpen(serial::SerialLink::activePort));
    EXPECT_EQ(f.view.touches, touchesAtClose);
}

TEST(Connection, PortChoiceAndNodeIdErrorsStopTheSearchInPlace) {
    FormFixture f({"ttyNoSuchPort7"});
    f.form.FormCreate(1033);
    struct Case {
        const char* port;
        const char* node;
        C label;
        bool portOpen;
        const char* nodeAfter;
        std::string detail;  // the start of what the page says to do; empty: nothing
    };
    testing::PtyPair pty;  // a port that opens, with nobody behind it
    ASSERT_TRUE(pty.ok());
    const std::string nodeRange =
        "The node id is a number from 1 to 247: the field was set back to 1.";
    const Case cases[] = {
        {"SELECT COM", "1", C::Label_noSelectError, false, "1", ""},
        {"ttyNoSuchPort7", "1", C::Label_comError, false, "1",
         "No such device: /dev/ttyNoSuchPort7; "},
        {"NO COM AVAILABLE!", "1", C::Label_comError, false, "1", "No such device: "},
        {pty.slavePath().c_str(), "0", C::Label_idError, true, "1", nodeRange},
        {pty.slavePath().c_str(), "248", C::Label_idError, true, "1", nodeRange},
    };
    for (const Case& c : cases) {
        f.view.setText(C::ComboEdit_COMPorts, c.port);
        f.view.setText(C::Edit_nodeID, c.node);
        f.form.connectionSearch().Button_enterCOMClick();
        EXPECT_TRUE(f.view.visible(c.label)) << c.port << " / " << c.node;
        EXPECT_EQ(f.view.visible(C::Label_connectDetail), !c.detail.empty()) << c.port;
        if (!c.detail.empty()) {
            EXPECT_EQ(f.view.text(C::Label_connectDetail).rfind(c.detail, 0), 0u)
                << f.view.text(C::Label_connectDetail);
        }
        EXPECT_EQ(f.link.isOpen(serial::SerialLink::activePort), c.portOpen) << c.port;
        EXPECT_EQ(f.view.text(C::Edit_nodeID), c.nodeAfter);
        EXPECT_FALSE(f.view.visible(C::Label_connectionError));
        EXPECT_EQ(f.form.navigation().currentPage(), page::connection);
    }
    // An empty node id is not a number: the conversion error, naming the
    // field by its caption, reaches the caller (the window shows it) and the
    // port stays open.
    f.view.setText(C::ComboEdit_COMPorts, pty.slavePath());
    f.view.setText(C::Edit_nodeID, "");
    try {
        f.form.connectionSearch().Button_enterCOMClick();
        ADD_FAILURE() << "no conversion error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid integer value (Node ID [1-247])");
    }
    EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));
    EXPECT_TRUE(f.view.enabled(C::Button_enterCOM));
}

// The parity of the last successful open: a failed open leaves it alone.
TEST(Connection, ParityIndexChangesOnlyWithASuccessfulOpen) {
    testing::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    FormFixture f({pty.slavePath(), "ttyNoSuchPort7"});
    f.form.FormCreate(1033);
    struct Step {
        const char* port;
        int parity;
        ConnectResult result;
        int32_t parityAfter;
    };
    const Step steps[] = {
        {pty.slavePath().c_str(), 1, ConnectResult::opened, 1},
        {"ttyNoSuchPort7", 2, ConnectResult::openFailed, 1},
        {"SELECT COM", 0, ConnectResult::noPortChosen, 1},
        {pty.slavePath().c_str(), 2, ConnectResult::opened, 2},
        {"ttyNoSuchPort7", 0, ConnectResult::openFailed, 2},
    };
    for (const Step& s : steps) {
        f.view.setText(C::ComboEdit_COMPorts, s.port);
        f.view.setItemIndex(C::ComboEdit_parityBit, s.parity);
        EXPECT_EQ(f.form.connection().connect(), s.result) << s.port;
        EXPECT_EQ(f.form.connection().parityIndex(), s.parityAfter) << s.port;
    }
}

TEST(Connection, NodeIdBounds) {
    FormFixture f;
    struct Case {
        const char* text;
        NodeIdResult result;
        uint8_t nodeId;
    };
    const Case cases[] = {{"1", NodeIdResult::valid, 1},
                          {"247", NodeIdResult::valid, 247},
                          {"0", NodeIdResult::outOfRange, 1},
                          {"248", NodeIdResult::outOfRange, 1},
                          {"17", NodeIdResult::valid, 17}};
    for (const Case& c : cases) {
        f.view.setText(C::Edit_nodeID, c.text);
        EXPECT_EQ(f.form.connection().validateNodeId(), c.result) << c.text;
        EXPECT_EQ(f.drive.nodeId, c.nodeId) << c.text;
    }
}

TEST(Connection, PortListIsSortedWithoutRegardToCase) {
    // The listing is kept for a second: the test moves its clock on.
    auto now = std::chrono::steady_clock::time_point{};
    FormSettings settings;
    settings.portListClock = [&now] { return now; };
    FormFixture f({"ttyUSB1", "COM2", "com10", "COM1"}, nullptr, settings);
    f.form.FormCreate(1033);
    EXPECT_EQ(f.view.items(C::ComboEdit_COMPorts),
              (std::vector<std::string>{"COM1", "com10", "COM2", "ttyUSB1"}));
    EXPECT_EQ(f.view.text(C::ComboEdit_COMPorts), "COM1");
    EXPECT_EQ(f.view.text(C::ComboEdit_baudRate), "9600");
    EXPECT_EQ(f.view.text(C::ComboEdit_parityBit), "EVEN");

    // No port at all: within the second the last listing still shows; then
    // exactly one item, however often the pointer moves.
    f.portNames.clear();
    now += std::chrono::milliseconds(999);
    f.form.connection().ComboEdit_COMPortsMouseMove();
    EXPECT_EQ(f.view.items(C::ComboEdit_COMPorts).size(), 4u);
    now += std::chrono::milliseconds(1);
    for (int i = 0; i < 3; ++i) f.form.connection().ComboEdit_COMPortsMouseMove();
    EXPECT_EQ(f.view.items(C::ComboEdit_COMPorts), (std::vector<std::string>{"NO COM AVAILABLE!"}));
}

// The program's settings store, in memory.
struct KeptLine : LineMemory {
    std::optional<SavedLine> load() override { return saved; }
    void save(const SavedLine& line) override { saved = line; }
    std::optional<SavedLine> saved;
};

// The line that found the drive is kept and preselected at the next start;
// what the page no longer offers leaves the start-up choice in place.
TEST(Connection, TheLineThatFoundTheDriveIsPreselectedAtTheNextStart) {
    auto memory = std::make_shared<KeptLine>();
    FormSettings settings;
    settings.lineMemory = memory;
    std::string port;
    {
        FormFixture f({"ttyS0"}, nullptr, settings);
        sim::SimOptions o;
        o.baud = 19200;
        o.parity = sim::Parity::Odd;
        o.node = 5;
        f.startDrive(o);
        f.form.FormCreate(1033);
        EXPECT_FALSE(memory->saved);
        port = f.sim->portPath();
        f.view.setText(C::ComboEdit_COMPorts, port);
        f.view.setText(C::Edit_nodeID, "5");
        const testing::Deadline deadline(20s, "connection search");
        f.form.connectionSearch().Button_enterCOMClick();
        ASSERT_EQ(f.form.navigation().currentPage(), page::main);
    }
    ASSERT_TRUE(memory->saved);
    EXPECT_EQ(*memory->saved, (SavedLine{port, 19200, 1, 5}));

    struct Case {
        const char* what;
        SavedLine saved;
        const char* port;
        const char* baud;
        const char* parity;
        const char* node;
    };
    const Case cases[] = {
        {"all kept", {"ttyUSB3", 19200, 1, 5}, "ttyUSB3", "19200", "ODD", "5"},
        {"port gone", {"ttyUSB9", 19200, 0, 12}, "ttyS0", "19200", "NO PARITY", "12"},
        {"nothing the page offers", {"ttyUSB9", 4800, 7, 300}, "ttyS0", "9600", "EVEN", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memory->saved = c.saved;
        FormFixture f({"ttyUSB3", "ttyS0"}, nullptr, settings);
        f.form.FormCreate(1033);
        EXPECT_EQ(f.view.text(C::ComboEdit_COMPorts), c.port);
        EXPECT_EQ(f.view.text(C::ComboEdit_baudRate), c.baud);
        EXPECT_EQ(f.view.text(C::ComboEdit_parityBit), c.parity);
        EXPECT_EQ(f.view.text(C::Edit_nodeID), c.node);
    }
}

// A port typed by hand (a path the system does not list, such as a udev
// rule's own name) that found the drive is offered and chosen again at the
// next start, as long as its device is there.
TEST(Connection, APortTypedByHandIsOfferedAgainAtTheNextStart) {
    testing::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    auto memory = std::make_shared<KeptLine>();
    memory->saved = SavedLine{pty.slavePath(), 19200, 1, 7};
    FormSettings settings;
    settings.lineMemory = memory;
    FormFixture f({"ttyS0"}, nullptr, settings);
    f.form.FormCreate(1033);
    EXPECT_EQ(f.view.text(C::ComboEdit_COMPorts), pty.slavePath());
    EXPECT_EQ(f.view.items(C::ComboEdit_COMPorts),
              (std::vector<std::string>{"ttyS0", pty.slavePath()}));
    EXPECT_EQ(f.view.text(C::ComboEdit_baudRate), "19200");
    EXPECT_EQ(f.view.text(C::Edit_nodeID), "7");
    // Listing the ports again keeps offering it.
    f.form.connection().refreshComList();
    EXPECT_EQ(f.view.items(C::ComboEdit_COMPorts),
              (std::vector<std::string>{"ttyS0", pty.slavePath()}));
}

// The window lists the system's ports only once it has been painted: until
// then the start-up asks the system for nothing, shows the line remembered
// but its port, and afterwards the page is as a start-up that listed at once
// leaves it.
TEST(Connection, PortsListedWhenShownEndAsAStartUpThatListedAtOnce) {
    testing::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    struct Case {
        const char* what;
        std::vector<std::string> ports;
        std::string pinned;
        std::optional<SavedLine> saved;
    };
    const Case cases[] = {
        {"nothing remembered", {"ttyUSB1", "COM2"}, "", std::nullopt},
        {"no port at all", {}, "", std::nullopt},
        {"a line remembered", {"ttyS0", "ttyUSB3"}, "", SavedLine{"ttyUSB3", 19200, 1, 5}},
        {"a port typed by hand", {"ttyS0"}, "", SavedLine{pty.slavePath(), 19200, 0, 7}},
        {"a pinned port", {"ttyS0"}, "/tmp/selvane-sim", SavedLine{"ttyS0", 19200, 1, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto settingsOf = [&c] {
            auto memory = std::make_shared<KeptLine>();
            memory->saved = c.saved;
            FormSettings settings;
            settings.pinnedPort = c.pinned;
            settings.lineMemory = memory;
            return settings;
        };
        FormFixture atOnce(c.ports, nullptr, settingsOf());
        atOnce.form.FormCreate(1033);
        FormFixture later(c.ports, nullptr, settingsOf());
        later.form.FormCreate(1033, PortListing::whenShown);

        EXPECT_EQ(later.listings, 0);
        EXPECT_EQ(later.view.items(C::ComboEdit_COMPorts),
                  std::vector<std::string>{c.pinned.empty() ? "SELECT COM" : c.pinned});
        for (C shownAtOnce : {C::ComboEdit_baudRate, C::ComboEdit_parityBit, C::Edit_nodeID})
            EXPECT_EQ(later.view.text(shownAtOnce), atOnce.view.text(shownAtOnce));

        later.form.FormShown();
        later.form.FormShown();
        EXPECT_EQ(later.listings, 1);
        for (C same : {C::ComboEdit_COMPorts, C::ComboEdit_baudRate, C::ComboEdit_parityBit,
                       C::Edit_nodeID}) {
            SCOPED_TRACE(ui::controlInfo(same).name);
            EXPECT_EQ(later.view.text(same), atOnce.view.text(same));
            EXPECT_EQ(later.view.itemIndex(same), atOnce.view.itemIndex(same));
            EXPECT_EQ(later.view.items(same), atOnce.view.items(same));
            EXPECT_EQ(later.view.itemDetails(same), atOnce.view.itemDetails(same));
        }
    }
}

// Connecting before the window was painted lists the ports first and
// connects to the first one; the listing due afterwards finds nothing left
// to do and keeps the port open. A port typed before the listing stays the
// choice.
TEST(Connection, ThePortChoiceUsedBeforeTheListingIsListedFirst) {
    {
        FormFixture f({"ttyS0"});
        f.startDrive(sim::SimOptions{});
        f.form.FormCreate(1033, PortListing::whenShown);
        ASSERT_EQ(f.view.text(C::ComboEdit_COMPorts), "SELECT COM");
        const testing::Deadline deadline(20s, "connection search");
        f.form.connectionSearch().Button_enterCOMClick();
        EXPECT_EQ(f.listings, 1);
        ASSERT_EQ(f.form.navigation().currentPage(), page::main);
        EXPECT_EQ(f.view.text(C::ComboEdit_COMPorts), f.sim->portPath());
        f.form.FormShown();
        EXPECT_EQ(f.listings, 1);
        EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));
        EXPECT_EQ(f.form.navigation().currentPage(), page::main);
    }
    {
        FormFixture f({"ttyS0", "ttyUSB0"});
        f.form.FormCreate(1033, PortListing::whenShown);
        f.view.setText(C::ComboEdit_COMPorts, "/dev/ttyRS485");
        f.form.connection().ComboEdit_COMPortsMouseMove();
        EXPECT_EQ(f.listings, 1);
        EXPECT_EQ(f.view.text(C::ComboEdit_COMPorts), "/dev/ttyRS485");
        EXPECT_EQ(f.view.items(C::ComboEdit_COMPorts),
                  (std::vector<std::string>{"ttyS0", "ttyUSB0"}));
    }
}

TEST(Connection, PinnedPortComesFirst) {
    FormFixture f({"ttyS0", "ttyACM0"}, nullptr, FormSettings{.pinnedPort = "/tmp/selvane-sim"});
    f.form.FormCreate(1033);
    EXPECT_EQ(f.view.items(C::ComboEdit_COMPorts),
              (std::vector<std::string>{"/tmp/selvane-sim", "ttyACM0", "ttyS0"}));
    EXPECT_EQ(f.view.text(C::ComboEdit_COMPorts), "/tmp/selvane-sim");
}

}  // namespace
}  // namespace selvane::form
