// "Find drives on this line" in the window, against a simulated line holding
// several drives at real line timing: what answers is listed as it answers,
// the window is let process its events between two nodes (never while the
// link is held: the fixture fails the test), CANCEL ends the scan at once,
// and the drive chosen is the one CONNECT then reaches.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "deadline.h"
#include "form_fixture.h"
#include "net/line_driver.h"
#include "sim/tcp_bridge.h"

namespace selvane::form {
namespace {

using namespace std::chrono_literals;
using testing::FormFixture;
using C = ui::Control;

sim::OtherDrive driveAt(uint8_t node, std::optional<uint32_t> baud = std::nullopt,
                        std::optional<sim::Parity> parity = std::nullopt, uint16_t faults = 0) {
    sim::OtherDrive d;
    d.node = node;
    d.baud = baud;
    d.parity = parity;
    d.faults = faults;
    return d;
}

// Drives at 2, 5 and 9 on a 9600 baud, even parity line; one at 4 that talks
// only at 19200 baud, odd parity; one at 6 that refuses everything
// (exception 4); one at 8 whose replies fail their CRC. Every byte takes its
// time on the line.
class DriveFinderTest : public ::testing::Test {
protected:
    DriveFinderTest() : f({}, &driver) {}
    void SetUp() override {
        sim::SimOptions o;
        o.node = 2;
        o.lineDelay = true;
        o.otherDrives = {
            driveAt(5), driveAt(9), driveAt(4, 19200, sim::Parity::Odd),
            driveAt(6, std::nullopt, std::nullopt, sim::faultBit(sim::Fault::Exception)),
            driveAt(8, std::nullopt, std::nullopt, sim::faultBit(sim::Fault::BadCrcLow))};
        f.startDrive(o);
        f.form.FormCreate(1033);
        ASSERT_EQ(f.view.text(C::ComboEdit_COMPorts), f.sim->portPath());
        f.view.onText = [this](ui::Control c, const std::string& text) {
            if (c == C::Label_findProgress) progress.push_back(text);
        };
    }
    DriveFinder& finder() { return f.form.driveFinder(); }
    void scan(const std::string& first, const std::string& last, bool everyLine = false) {
        finder().Button_findDrivesClick();
        progress.clear();
        f.view.setText(C::Edit_findFirst, first);
        f.view.setText(C::Edit_findLast, last);
        f.view.setChecked(C::Switch_findAllLines, everyLine);
        const testing::Deadline deadline(60s, "drive scan");
        finder().Button_findStartClick();
    }
    void connect() {
        const testing::Deadline deadline(20s, "connection search");
        f.form.connectionSearch().Button_enterCOMClick();
    }
    // The nodes the drives on the line were asked at since the traffic was
    // cleared, each once.
    std::vector<int> nodesAsked() const {
        std::vector<int> nodes;
        for (const sim::LoggedRequest& r : f.sim->traffic())
            if (nodes.empty() || nodes.back() != r.node) nodes.push_back(r.node);
        return nodes;
    }
    serial::PosixPortDriver driver;
    FormFixture f;
    std::vector<std::string> progress;
};

TEST_F(DriveFinderTest, ListsWhatAnswersAmongSilentNodesAndConnectsToTheOneChosen) {
    // The list as it stood each time the page said which node it asks.
    std::vector<std::size_t> listedBefore(11, 0);
    const auto eventsBefore = f.view.processEventsCalls;
    f.view.onProcessEvents = [&] {
        for (int node = 1; node <= 10; ++node)
            if (!progress.empty() &&
                progress.back().rfind("9600 baud, EVEN: node " + std::to_string(node) + " (", 0) ==
                    0)
                listedBefore[static_cast<std::size_t>(node)] =
                    f.view.items(C::List_findDrives).size();
    };
    scan("1", "10");

    const std::vector<std::string> rows = f.view.items(C::List_findDrives);
    const std::vector<std::string> expected = {
        "node 2 — 9600 baud, EVEN — MOD-B, software 1.5",
        "node 5 — 9600 baud, EVEN — MOD-B, software 1.5",
        // The Modbus name of exception 4.
        "node 6 — 9600 baud, EVEN — present, exception 4 (server device failure",
        "node 8 — 9600 baud, EVEN — doubtful: the reply's CRC is wrong",
        "node 9 — 9600 baud, EVEN — MOD-B, software 1.5",
    };
    ASSERT_EQ(rows.size(), expected.size()) << ::testing::PrintToString(rows);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].rfind(expected[i], 0), 0u) << rows[i];
    // Listed as found, while the scan went on; the window processed its
    // events once before every node.
    EXPECT_EQ(listedBefore[3], 1u);
    EXPECT_EQ(listedBefore[7], 3u);
    EXPECT_EQ(listedBefore[10], 5u);
    EXPECT_GE(f.view.processEventsCalls - eventsBefore, 10);
    EXPECT_EQ(progress.front(), "9600 baud, EVEN: node 1 (1 of 10), 0 found");
    EXPECT_EQ(progress.back().rfind("5 found in ", 0), 0u) << progress.back();
    EXPECT_EQ(f.view.value(C::ProgressBar_find), 100);
    // The port is released at the end; CONNECT opens it again.
    EXPECT_FALSE(f.link.isOpen(serial::SerialLink::activePort));
    // The page's own controls under the box take no Tab or Enter while it is
    // open, and are back once it closes.
    const C underTheBox[] = {C::ComboEdit_COMPorts, C::ComboEdit_baudRate, C::ComboEdit_parityBit,
                             C::Edit_nodeID,        C::Button_enterCOM,    C::Button_findDrives};
    for (C c : underTheBox) EXPECT_FALSE(f.view.enabled(c)) << ui::controlInfo(c).name;
    // In Italian the rows listed are written again, the one chosen staying.
    f.view.setItemIndex(C::List_findDrives, 1);
    f.form.languages().Image_flagITClick();
    EXPECT_EQ(f.view.items(C::List_findDrives).at(1).rfind("nodo 5 — 9600 baud, EVEN — MOD-B", 0),
              0u)
        << f.view.items(C::List_findDrives).at(1);
    EXPECT_EQ(f.view.itemIndex(C::List_findDrives), 1);
    f.form.languages().Image_flagENClick();
    EXPECT_EQ(f.view.items(C::List_findDrives), rows);

    // Choosing node 5 puts it in the node id field, as if typed, and closes
    // the box; CONNECT then reaches that drive, and only it.
    f.view.setItemIndex(C::List_findDrives, 1);
    finder().Button_findUseClick();
    EXPECT_EQ(f.view.text(C::Edit_nodeID), "5");
    EXPECT_FALSE(f.view.visible(C::Panel_findDrives));
    for (C c : underTheBox) EXPECT_TRUE(f.view.enabled(c)) << ui::controlInfo(c).name;
    f.sim->clearTraffic();
    connect();
    EXPECT_EQ(f.form.navigation().currentPage(), page::main);
    EXPECT_EQ(f.drive.nodeId, 5);
    EXPECT_EQ(nodesAsked(), std::vector<int>{5});
}

// A node range that is not one asks nothing.
TEST_F(DriveFinderTest, ARangeOutsideTheNodeIdsIsRefusedBeforeAnythingIsSent) {
    for (const auto& [first, last] : std::vector<std::pair<std::string, std::string>>{
             {"0", "5"}, {"5", "248"}, {"9", "3"}, {"", "5"}, {"1", "x"}}) {
        progress.clear();
        scan(first, last);
        ASSERT_FALSE(progress.empty()) << first << ".." << last;
        EXPECT_EQ(progress.back(), "The nodes are 1 to 247, the first not above the last.");
    }
    EXPECT_TRUE(f.sim->traffic().empty());
    EXPECT_TRUE(f.view.items(C::List_findDrives).empty());
}

// Every speed and parity: the drive at 19200 baud, odd parity is found too,
// and choosing it sets the page's speed and parity with the node id, so the
// connect search reaches it at its first attempt. (A pseudo-terminal cannot
// tell even parity from none: the simulated drive at 9600 even answers at
// 9600 without parity too, and is listed at each line it answered on.)
TEST_F(DriveFinderTest, EverySpeedAndParityFindsTheDriveAtItsOwnLine) {
    scan("4", "5", true);
    EXPECT_EQ(f.view.items(C::List_findDrives),
              (std::vector<std::string>{"node 5 — 9600 baud, EVEN — MOD-B, software 1.5",
                                        "node 5 — 9600 baud, NO PARITY — MOD-B, software 1.5",
                                        "node 4 — 19200 baud, ODD — MOD-B, software 1.5"}));
    // The page's line first, then the connect search's order.
    std::vector<std::string> lines;
    for (const std::string& p : progress)
        if (const std::size_t colon = p.find(": node 4 "); colon != std::string::npos)
            lines.push_back(p.substr(0, colon));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "9600 baud, EVEN (1 of 6)", "9600 baud, NO PARITY (2 of 6)",
                         "9600 baud, ODD (3 of 6)", "19200 baud, EVEN (4 of 6)",
                         "19200 baud, NO PARITY (5 of 6)", "19200 baud, ODD (6 of 6)"}));

    f.view.setItemIndex(C::List_findDrives, 2);
    finder().Button_findUseClick();
    EXPECT_EQ(f.view.text(C::Edit_nodeID), "4");
    EXPECT_EQ(f.view.text(C::ComboEdit_baudRate), "19200");
    EXPECT_EQ(f.view.text(C::ComboEdit_parityBit), "ODD");
    progress.clear();
    connect();
    EXPECT_EQ(f.form.navigation().currentPage(), page::main);
    EXPECT_EQ(f.drive.nodeId, 4);
    EXPECT_EQ(f.view.text(C::Label_connectDetail),
              "Drive found at 19200 baud, ODD, node 4 (attempt 1 of 6)");
}

// CANCEL, taken while the window processes its events between two nodes,
// ends a scan of the whole range after the node under way; the port is then
// free and a drive found is reached. Closing the window ends a scan too.
TEST_F(DriveFinderTest, CancelEndsTheScanPromptlyAndThePortIsUsableAfterwards) {
    std::chrono::steady_clock::time_point cancelled{};
    f.view.onProcessEvents = [&] {
        if (cancelled == std::chrono::steady_clock::time_point{} && !progress.empty() &&
            progress.back().rfind("9600 baud, EVEN: node 4 ", 0) == 0) {
            cancelled = std::chrono::steady_clock::now();
            finder().Button_findCancelClick();
        }
    };
    scan("1", "247");
    const auto took = std::chrono::steady_clock::now() - cancelled;
    ASSERT_NE(cancelled, std::chrono::steady_clock::time_point{});
    EXPECT_LT(took, 100ms);  // taken before node 4 was asked
    EXPECT_EQ(progress.back(), "Cancelled at node 4: 1 found.");
    EXPECT_EQ(f.view.items(C::List_findDrives),
              std::vector<std::string>{"node 2 — 9600 baud, EVEN — MOD-B, software 1.5"});
    EXPECT_EQ(nodesAsked(), (std::vector<int>{2}));  // the drive at 5 was never asked
    EXPECT_TRUE(f.view.enabled(C::Button_findStart));
    EXPECT_FALSE(f.view.enabled(C::Button_findCancel));

    f.view.setItemIndex(C::List_findDrives, 0);
    finder().Button_findUseClick();
    connect();
    EXPECT_EQ(f.form.navigation().currentPage(), page::main);
    EXPECT_EQ(f.drive.nodeId, 2);

    // Back on the connection page, a scan under way when the window closes
    // ends at its next node, and nothing touches the port afterwards.
    f.form.navigation().Button_homeClick();
    bool destroyed = false;
    f.view.onProcessEvents = [&] {
        if (!destroyed && !progress.empty() &&
            progress.back().find(": node 3 ") != std::string::npos) {
            destroyed = true;
            f.form.FormDestroy();
        }
    };
    f.sim->clearTraffic();
    scan("1", "247");
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(nodesAsked(), (std::vector<int>{2}));
    EXPECT_FALSE(f.link.isOpen(serial::SerialLink::activePort));
}

// Through a Modbus TCP gateway the nodes are unit ids, asked once: the line's
// speed and parity are the gateway's (the switch for every line setting is
// off). A node that is not there is one the gateway answers with exception
// 11 after its own wait (1 s here, within the network allowance), and is not
// listed.
TEST(DriveFinderNetwork, FindsTheDrivesBehindAModbusTcpGateway) {
    net::LineDriver driver(1500);
    FormFixture f({}, &driver);
    sim::SimOptions o;
    o.node = 2;
    o.baud = 19200;
    o.parity = sim::Parity::Odd;
    o.otherDrives = {driveAt(3)};
    f.startDrive(o);
    sim::TcpBridge bridge([&f] { return f.sim->portPath(); }, o.baud, o.parity, net::Framing::Mbap);
    std::string error;
    ASSERT_TRUE(bridge.start(0, &error)) << error;
    f.portNames = {bridge.address()};
    f.form.FormCreate(1033);
    ASSERT_EQ(f.view.text(C::ComboEdit_COMPorts), bridge.address());

    f.form.driveFinder().Button_findDrivesClick();
    EXPECT_FALSE(f.view.enabled(C::Switch_findAllLines));
    f.view.setText(C::Edit_findFirst, "1");
    f.view.setText(C::Edit_findLast, "3");
    f.view.setChecked(C::Switch_findAllLines, true);  // has no effect through a gateway
    {
        const testing::Deadline deadline(30s, "drive scan through a gateway");
        f.form.driveFinder().Button_findStartClick();
    }
    EXPECT_EQ(f.view.items(C::List_findDrives),
              (std::vector<std::string>{"node 2 — through the gateway — MOD-B, software 1.5",
                                        "node 3 — through the gateway — MOD-B, software 1.5"}));
    f.view.setItemIndex(C::List_findDrives, 1);
    f.form.driveFinder().Button_findUseClick();
    EXPECT_EQ(f.view.text(C::Edit_nodeID), "3");
    EXPECT_EQ(f.view.text(C::ComboEdit_baudRate), "9600");  // left alone
    {
        const testing::Deadline deadline(20s, "connection search");
        f.form.connectionSearch().Button_enterCOMClick();
    }
    EXPECT_EQ(f.form.navigation().currentPage(), page::main);
    EXPECT_EQ(f.drive.nodeId, 3);
}

}  // namespace
}  // namespace selvane::form
