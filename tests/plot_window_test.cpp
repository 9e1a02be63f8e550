// The live plot and the traffic log of the window logic against the
// simulated drive: a recording of a move read back as CSV, and the traffic
// log that sees every request the drive saw, shown and saved through its
// page's filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "modbus/transaction.h"
#include "net/line_driver.h"
#include "scripted_gateway.h"
#include "test_files.h"

namespace selvane::form {
namespace {

using namespace std::chrono_literals;
using testing::FormFixture;
using C = ui::Control;

// The recording's columns as a spreadsheet or pandas reads them.
const std::vector<std::string> kColumns = {
    "time_ms", "position", "speed", "current", "temperature_motor", "temperature_electronics",
    "status",  "alarm",    "marker"};

std::vector<std::string> splitCsv(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Connected {
    Connected() {
        f.startDrive({});
        f.form.FormCreate(1033);
        f.form.connectionSearch().Button_enterCOMClick();
    }
    void tick() { f.form.polling().Timer1Timer(); }
    FormFixture f;
};

// A move to 400 recorded from before START to after the arrival: the file
// has the header, one row per value read with its time since the start, a
// marker row at START, and the positions of the move in time order from 0 to
// the target.
TEST(Recording, AMoveOnTheSimulatedAxisReadsBackAsCsv) {
    Connected c;
    ASSERT_EQ(c.f.form.navigation().currentPage(), page::main);
    testing::TempFolder folder;
    const std::string path = (folder.path() / "move.csv").string();
    PlotPage& plot = c.f.form.plotPage();
    c.f.form.plotPage().Button_plotClick();
    c.f.view.saveFileAnswers.push_back(path);
    plot.Button_plotRecordClick();
    ASSERT_TRUE(c.f.form.livePlot().recording()) << c.f.view.text(C::Label_plotRecording);
    for (int i = 0; i < 3; ++i) c.tick();

    c.f.view.setText(C::Edit_target, "400");
    c.f.form.motionButtons().Button_startClick();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (c.f.form.livePlot().series().ring(plot::Channel::Position).newest().value != 400 &&
           std::chrono::steady_clock::now() < deadline)
        c.tick();
    c.tick();
    EXPECT_NE(c.f.view.text(C::Label_plotRecording).find("Recording "), std::string::npos);
    plot.Button_plotRecordClick();  // stops it
    ASSERT_FALSE(c.f.form.livePlot().recording());

    const std::vector<std::string> lines = linesOf(path);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "# Selvane Setup recording");
    EXPECT_EQ(lines[1].rfind("# model,", 0), 0u) << lines[1];
    EXPECT_GT(lines[1].size(), std::string("# model,").size());
    EXPECT_EQ(lines[3].rfind("# line," + c.f.sim->portPath() + " ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("# start,20", 0), 0u) << lines[4];
    EXPECT_EQ(splitCsv(lines[5]), kColumns);

    int32_t lastTime = -1;
    std::vector<int32_t> positionsAfterStart;
    bool started = false;
    int starts = 0;
    for (std::size_t i = 6; i < lines.size(); ++i) {
        const std::vector<std::string> fields = splitCsv(lines[i]);
        ASSERT_EQ(fields.size(), kColumns.size()) << lines[i];
        const int32_t t = std::stoi(fields[0]);
        EXPECT_GE(t, lastTime) << lines[i];
        lastTime = t;
        // One value or one marker per row.
        const auto filled = std::count_if(fields.begin() + 1, fields.end(),
                                          [](const std::string& s) { return !s.empty(); });
        EXPECT_EQ(filled, 1) << lines[i];
        if (fields[8] == "START") {
            started = true;
            ++starts;
        }
        if (fields[1].empty()) continue;
        const int32_t position = std::stoi(fields[1]);
        if (!started) {
            EXPECT_EQ(position, 0) << "before START: " << lines[i];
        } else {
            positionsAfterStart.push_back(position);
        }
    }
    EXPECT_EQ(starts, 1);
    ASSERT_FALSE(positionsAfterStart.empty());
    EXPECT_TRUE(std::is_sorted(positionsAfterStart.begin(), positionsAfterStart.end()));
    EXPECT_EQ(positionsAfterStart.back(), 400);
    // Read on the way, not only at both ends.
    const auto between = std::count_if(positionsAfterStart.begin(), positionsAfterStart.end(),
                                       [](int32_t p) { return p > 0 && p < 400; });
    EXPECT_GE(between, 3);
    // The plot kept the same samples as the file.
    EXPECT_EQ(c.f.form.livePlot().series().markers().back().text, "START");
}

// Each command button leaves its own name among the plot's markers (the
// recording writes the same texts).
TEST(Recording, EachCommandButtonIsMarkedByItsName) {
    Connected c;
    ASSERT_EQ(c.f.form.navigation().currentPage(), page::main);
    MotionButtons& b = c.f.form.motionButtons();
    const struct {
        const char* marker;
        std::function<void()> press;
    } presses[] = {
        {"PRESET", [&] { b.Button_PresetClick(); }},
        {"RESET", [&] { b.Button_resetClick(); }},
        {"JOG +", [&] { b.Button_jogIncMouseDown(); }},
        {"JOG + release", [&] { b.Button_jogIncMouseUp(); }},
        {"JOG -", [&] { b.Button_jogDecMouseDown(); }},
        {"JOG - release", [&] { b.Button_jogDecMouseUp(); }},
        {"STOP", [&] { b.Button_stopMouseDown(); }},
        {"EMERGENCY", [&] { b.Button_emergencyMouseDown(); }},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.marker);
        p.press();
        ASSERT_FALSE(c.f.form.livePlot().series().markers().empty());
        EXPECT_EQ(c.f.form.livePlot().series().markers().back().text, p.marker);
    }
}

// Every transaction of the session, from the identification on, is in the
// log in the order the drive received it; the page shows the newest that its
// filter accepts and saves all of them as text or CSV.
TEST(TrafficPage, EveryRequestTheDriveSawIsLoggedShownAndSaved) {
    Connected c;
    ASSERT_EQ(c.f.form.navigation().currentPage(), page::main);
    for (int i = 0; i < 10; ++i) c.tick();
    c.f.form.motionButtons().Button_stopMouseDown();

    const drive::TrafficLog& log = c.f.form.trafficLog();
    const std::vector<sim::LoggedRequest> seen = c.f.sim->traffic();
    const std::vector<drive::TrafficEntry> logged = log.entries({});
    ASSERT_EQ(logged.size(), seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const std::vector<uint8_t>& q = logged[i].trace.request;
        ASSERT_GE(q.size(), 8u);
        EXPECT_EQ(q[1], seen[i].function) << i;
        EXPECT_EQ((q[2] << 8) | q[3], seen[i].start) << i;
        EXPECT_EQ(logged[i].trace.verdict, modbus::Verdict::Good) << i;
    }
    // Decoded in the layout of the drive found (the simulator's layout 1).
    EXPECT_EQ(logged.back().profile, 1);

    TrafficPage& page = c.f.form.trafficPage();
    c.f.form.navigation().Button_detailsClick();
    ASSERT_EQ(c.f.form.navigation().currentPage(), page::details);
    page.Button_trafficClick();
    ASSERT_TRUE(c.f.view.visible(C::Panel_traffic));
    c.tick();
    const auto lineCount = [&] {
        const std::string text = c.f.view.text(C::Text_traffic);
        return std::count(text.begin(), text.end(), '\n');
    };
    EXPECT_EQ(lineCount(), static_cast<long>(TrafficPage::shownLines));

    // Writes only: the STOP pulse's writes of the control word (register 42).
    c.f.view.setChecked(C::Switch_trafficWrites, true);
    page.filterChanged();
    const long writes = std::count_if(seen.begin(), seen.end(), [](const sim::LoggedRequest& r) {
        return r.function == 6 || r.function == 16;
    });
    ASSERT_GT(writes, 0);
    EXPECT_EQ(lineCount(), std::min<long>(writes, TrafficPage::shownLines));
    EXPECT_NE(c.f.view.text(C::Text_traffic).find("controlWord"), std::string::npos);

    testing::TempFolder folder;
    const std::string csv = (folder.path() / "writes.csv").string();
    c.f.view.saveFileAnswers.push_back(csv);
    page.Button_trafficSaveClick();
    const std::vector<std::string> rows = linesOf(csv);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(writes) + 1);
    EXPECT_EQ(rows[0], "number,time,request,reply,verdict,result,took_ms,meaning");
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_NE(rows[i].find(",01 06 00 2A "), std::string::npos) << rows[i];

    // Failures only, with the drive silent: the reads that got no reply.
    c.f.view.setChecked(C::Switch_trafficWrites, false);
    c.f.view.setChecked(C::Switch_trafficFailures, true);
    page.filterChanged();
    EXPECT_EQ(lineCount(), 0);
    c.f.sim->setFaults(sim::faultBit(sim::Fault::Silent));
    c.tick();
    EXPECT_GE(lineCount(), 1);
    EXPECT_NE(c.f.view.text(C::Text_traffic).find("no reply"), std::string::npos);
    const std::string text = (folder.path() / "failures.txt").string();
    c.f.view.saveFileAnswers.push_back(text);
    page.Button_trafficSaveClick();
    EXPECT_EQ(static_cast<long>(linesOf(text).size()), lineCount());

    // A page change closes it.
    c.f.sim->setFaults(0);
    c.f.form.navigation().Button_homeClick();
    EXPECT_FALSE(c.f.view.visible(C::Panel_traffic));
}

// The traffic page's header counts the frames that came and were thrown away
// unread: a Modbus TCP gateway's late answer under the old transaction id
// (the driver drops it), and a late reply on a serial line (the master drains
// it after the failed transaction).
TEST(TrafficLog, TheHeaderCountsLateFramesThrownAway) {
    // The first request is answered only after the second came, under its
    // own (old) transaction id; then the second is answered.
    testing::ScriptedGateway gateway([](testing::GatewayPeer& peer, int) {
        const auto first = peer.request();
        const auto second = peer.request();
        if (!first || !second) return;
        peer.send(
            testing::mbapReply(testing::transactionIdOf(*first), 1, {0x03, 0x02, 0x0B, 0xAD}));
        peer.send(
            testing::mbapReply(testing::transactionIdOf(*second), 1, {0x03, 0x02, 0x12, 0x34}));
        peer.masterClosed();
    });
    struct Case {
        const char* name;
        bool network;
        int reads;
    };
    for (const Case& c :
         {Case{"late Modbus TCP frame", true, 2}, Case{"late reply on the line", false, 1}}) {
        SCOPED_TRACE(c.name);
        net::LineDriver driver(50);
        FormFixture f({}, &driver);
        if (c.network) {
            f.portNames = {gateway.address()};
        } else {
            sim::SimOptions o;
            o.faults = sim::faultBit(sim::Fault::LateOnce);  // 130 ms late
            f.startDrive(o);
        }
        f.form.FormCreate(1033);
        ASSERT_TRUE(f.connectOnly());
        int good = 0;
        for (int i = 0; i < c.reads; ++i) {
            modbus::ModbusRequest q;
            q.functionCode = 3;
            q.startRegister = 5;
            q.count = 1;
            const serial::LinkGuard held = f.link.flags().acquire();
            if (modbus::modbusTransaction(f.link, 1, q, serial::SerialLink::activePort,
                                          &f.form.trafficLog()) == 0)
                ++good;
        }
        EXPECT_EQ(good, c.reads - 1);
        f.form.trafficPage().Button_trafficClick();
        EXPECT_EQ(f.view.text(C::Label_trafficCount),
                  "2 kept, 2 since the window opened; 1 late or stray frame thrown away");
    }
}

}  // namespace
}  // namespace selvane::form
