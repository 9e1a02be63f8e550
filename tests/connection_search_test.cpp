#include <gtest/gtest.h>

#include <utility>

#include "common/strict_int.h"
#include "form_fixture.h"

namespace selvane::ui {
namespace {

using testing::FormFixture;

// Remembers the line settings in force whenever a request is written.
class RecordingDriver : public serial::PosixPortDriver {
public:
    bool setLineState(serial::Handle h, const serial::LineSettings& s) override {
        last_ = {s.baudRate, static_cast<int>(s.parity)};
        return PosixPortDriver::setLineState(h, s);
    }
    bool write(serial::Handle h, const uint8_t* b, uint32_t n, uint32_t& written) override {
        if (attempts.empty() || attempts.back() != last_) attempts.push_back(last_);
        return PosixPortDriver::write(h, b, n, written);
    }
    std::vector<std::pair<uint32_t, int>> attempts;

private:
    std::pair<uint32_t, int> last_{0, -1};
};

class ConnectionSearch : public ::testing::Test {
protected:
    ConnectionSearch() : f({}, &driver) {}
    void startAt(uint32_t baud, sim::Parity parity, uint16_t faults = 0) {
        sim::SimOptions o;
        o.baud = baud;
        o.parity = parity;
        o.faults = faults;
        f.startDrive(o);
        f.form.FormCreate(1033);
    }
    RecordingDriver driver;
    FormFixture f;
};

TEST_F(ConnectionSearch, FindsA19200OddDriveOnTheSixthAttempt) {
    startAt(19200, sim::Parity::Odd);
    ASSERT_EQ(f.view.text(Control::ComboEdit_COMPorts), f.sim->portPath());
    f.form.Button_enterCOMClick();

    const std::vector<std::pair<uint32_t, int>> order = {{9600, 2},  {9600, 0},  {9600, 1},
                                                         {19200, 2}, {19200, 0}, {19200, 1}};
    EXPECT_EQ(driver.attempts, order);
    EXPECT_EQ(f.form.pages.currentPage, page::main);
    EXPECT_TRUE(f.view.visible(Control::Panel_main));
    EXPECT_EQ(f.view.text(Control::ComboEdit_baudRate), "19200");
    EXPECT_EQ(f.view.text(Control::ComboEdit_parityBit), "ODD");
    EXPECT_EQ(f.form.connection.parityIndex, 1);
    EXPECT_EQ(f.form.connection.connectFailed, 0);
    EXPECT_FALSE(f.view.visible(Control::Label_connectionError));
    EXPECT_EQ(f.drive.nodeId, 1);
    EXPECT_TRUE(f.view.timerEnabled(TimerId::Timer1));
    // The default simulated drive: layout 1, model class 3 without brake.
    EXPECT_EQ(f.form.identity.modelLine, "Model       : MOD-B");
    EXPECT_EQ(f.view.text(Control::Text_infoShort), "Model       : MOD-B");
    EXPECT_TRUE(f.view.visible(Control::Text_infoShort));
}

TEST_F(ConnectionSearch, SilentLineTriesAllSixThenGivesUpWithSelectorsBack) {
    startAt(9600, sim::Parity::Even, static_cast<uint16_t>(sim::Fault::Silent));
    f.form.Button_enterCOMClick();

    EXPECT_EQ(driver.attempts.size(), 6u);
    EXPECT_EQ(f.form.pages.currentPage, page::connection);
    EXPECT_EQ(f.view.text(Control::ComboEdit_baudRate), "9600");
    EXPECT_EQ(f.view.text(Control::ComboEdit_parityBit), "EVEN");
    EXPECT_EQ(f.form.connection.connectFailed, 1);
    EXPECT_TRUE(f.view.visible(Control::Label_connectionError));
    EXPECT_TRUE(f.view.visible(Control::Button_Fw));
    // The port stays open with the sixth attempt's line.
    EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));
    EXPECT_EQ(driver.attempts.back(), (std::pair<uint32_t, int>{19200, 1}));

    // The next press clears the flag before anything else; the drive now
    // answers at the first combination.
    f.sim->setFaults(0);
    f.form.Button_enterCOMClick();
    EXPECT_EQ(f.form.connection.connectFailed, 0);
    EXPECT_EQ(f.form.pages.currentPage, page::main);
    EXPECT_FALSE(f.view.visible(Control::Label_connectionError));
}

TEST(Connection, PortChoiceAndNodeIdErrorsStopTheSearchInPlace) {
    FormFixture f({"ttyNoSuchPort7"});
    f.form.FormCreate(1033);
    struct Case {
        const char* port;
        const char* node;
        Control label;
        bool portOpen;
        const char* nodeAfter;
    };
    testing::PtyPair pty;  // a port that opens, with nobody behind it
    ASSERT_TRUE(pty.ok());
    const Case cases[] = {
        {"SELECT COM", "1", Control::Label_noSelectError, false, "1"},
        {"ttyNoSuchPort7", "1", Control::Label_comError, false, "1"},
        {"NO COM AVAILABLE!", "1", Control::Label_comError, false, "1"},
        {pty.slavePath().c_str(), "0", Control::Label_idError, true, "1"},
        {pty.slavePath().c_str(), "248", Control::Label_idError, true, "1"},
    };
    for (const Case& c : cases) {
        f.view.setText(Control::ComboEdit_COMPorts, c.port);
        f.view.setText(Control::Edit_nodeID, c.node);
        f.form.Button_enterCOMClick();
        EXPECT_TRUE(f.view.visible(c.label)) << c.port << " / " << c.node;
        EXPECT_EQ(f.link.isOpen(serial::SerialLink::activePort), c.portOpen) << c.port;
        EXPECT_EQ(f.view.text(Control::Edit_nodeID), c.nodeAfter);
        EXPECT_FALSE(f.view.visible(Control::Label_connectionError));
        EXPECT_EQ(f.form.pages.currentPage, page::connection);
    }
    // An empty node id is not a number: the conversion error reaches the
    // caller (the window shows it) and the port stays open.
    f.view.setText(Control::ComboEdit_COMPorts, pty.slavePath());
    f.view.setText(Control::Edit_nodeID, "");
    EXPECT_THROW(f.form.Button_enterCOMClick(), ConversionError);
    EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));
}

TEST(Connection, NodeIdBounds) {
    FormFixture f;
    struct Case {
        const char* text;
        int32_t result;
        uint8_t nodeId;
    };
    const Case cases[] = {{"1", 0, 1}, {"247", 0, 247}, {"0", 1, 1}, {"248", 1, 1}, {"17", 0, 17}};
    for (const Case& c : cases) {
        f.view.setText(Control::Edit_nodeID, c.text);
        EXPECT_EQ(f.form.validateNodeId(), c.result) << c.text;
        EXPECT_EQ(f.drive.nodeId, c.nodeId) << c.text;
    }
}

TEST(Connection, PortListIsSortedWithoutRegardToCase) {
    FormFixture f({"ttyUSB1", "COM2", "com10", "COM1"});
    f.form.FormCreate(1033);
    EXPECT_EQ(f.view.items(Control::ComboEdit_COMPorts),
              (std::vector<std::string>{"COM1", "com10", "COM2", "ttyUSB1"}));
    EXPECT_EQ(f.view.text(Control::ComboEdit_COMPorts), "COM1");
    EXPECT_EQ(f.view.text(Control::ComboEdit_baudRate), "9600");
    EXPECT_EQ(f.view.text(Control::ComboEdit_parityBit), "EVEN");

    // No port at all: exactly one item, however often the pointer moves.
    f.portNames.clear();
    for (int i = 0; i < 3; ++i) f.form.ComboEdit_COMPortsMouseMove();
    EXPECT_EQ(f.view.items(Control::ComboEdit_COMPorts),
              (std::vector<std::string>{"NO COM AVAILABLE!"}));
}

TEST(Connection, PinnedPortComesFirst) {
    FormFixture f({"ttyS0", "ttyACM0"});
    f.form.settings.pinnedPort = "/tmp/selvane-sim";
    f.form.FormCreate(1033);
    EXPECT_EQ(f.view.items(Control::ComboEdit_COMPorts),
              (std::vector<std::string>{"/tmp/selvane-sim", "ttyACM0", "ttyS0"}));
    EXPECT_EQ(f.view.text(Control::ComboEdit_COMPorts), "/tmp/selvane-sim");
}

}  // namespace
}  // namespace selvane::ui
