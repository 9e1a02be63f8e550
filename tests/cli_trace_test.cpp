// selvane-cli's views of the line against the simulated drive: --trace, a
// line per transaction on standard error with the bytes the drive received;
// watch --csv, the window's recording on standard output.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_capture.h"
#include "eventually.h"
#include "sim/simulated_drive.h"

namespace selvane::cli {
namespace {

using namespace std::chrono_literals;
using sim::LoggedRequest;
using testing::eventually;

constexpr uint16_t kJogSpeed = 13;  // layout 1 holding register
constexpr uint16_t kPosition = 2;   // input registers 2..3 of both layouts

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> fields(const std::string& row) {
    std::vector<std::string> out;
    std::string f;
    for (const char c : row) {
        if (c == ',') {
            out.push_back(f);
            f.clear();
        } else {
            f += c;
        }
    }
    out.push_back(f);
    return out;
}

// The request's first bytes as a trace line prints them: node, function,
// start register.
std::string requestHead(const LoggedRequest& r) {
    char b[32];
    std::snprintf(b, sizeof b, "01 %02X %02X %02X", r.function, r.start >> 8, r.start & 0xFF);
    return b;
}

class CliLineViews : public ::testing::Test, protected testing::CliCapture {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(drive.start(&error)) << error;
    }
    int runWith(std::vector<std::string> argv) {
        argv.insert(argv.begin(), {"--port", drive.portPath()});
        return runCli(argv);
    }
    std::vector<std::string> traceLines() const {
        std::vector<std::string> t;
        for (const std::string& l : lines(err.str()))
            if (l.rfind("trace ", 0) == 0) t.push_back(l);
        return t;
    }
    sim::SimulatedDrive drive{sim::SimOptions{}, sim::DriveTime::Real};
};

// Every request the drive received has its line, in order, with its bytes;
// once the drive is identified the registers carry their names, and a write
// shows the value written. The output of the command is unchanged.
TEST_F(CliLineViews, TraceHasALinePerRequestWithItsBytes) {
    ASSERT_EQ(runWith({"--trace", "params", "set", "jog-speed", "800"}), 0) << err.str();
    EXPECT_EQ(out.str(), "jog-speed 800\n");
    const std::vector<LoggedRequest> got = drive.traffic();
    const std::vector<std::string> t = traceLines();
    ASSERT_EQ(t.size(), got.size()) << err.str();
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_NE(t[i].find(requestHead(got[i])), std::string::npos) << t[i];
        EXPECT_NE(t[i].find(" good "), std::string::npos) << t[i];
    }
    bool written = false;
    for (const std::string& l : t)
        if (l.find("write holding 13 jogSpeed = 800") != std::string::npos) written = true;
    EXPECT_TRUE(written) << err.str();
    EXPECT_EQ(drive.holding(kJogSpeed), 800);
}

// A failed transaction has its verdict on its line.
TEST_F(CliLineViews, TraceSaysWhatFailed) {
    drive.setFaults(sim::faultBit(sim::Fault::BadCrcLow));
    EXPECT_EQ(runWith({"--trace", "read-input", "1", "1"}), 1);
    const std::vector<std::string> t = traceLines();
    ASSERT_EQ(t.size(), 1u) << err.str();
    EXPECT_NE(t[0].find("01 04 00 01 00 01"), std::string::npos) << t[0];
    EXPECT_NE(t[0].find("CRC"), std::string::npos) << t[0];

    drive.setFaults(sim::faultBit(sim::Fault::Silent));
    EXPECT_EQ(runWith({"--trace", "read-input", "1", "1"}), 1);
    ASSERT_EQ(traceLines().size(), 1u) << err.str();
    EXPECT_NE(traceLines()[0].find("no reply"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("late: "), std::string::npos) << err.str();

    // A reply 130 ms late: its first byte is read as the window closes, the
    // rest is thrown away, and the summary counts it.
    drive.setFaults(sim::faultBit(sim::Fault::LateOnce));
    EXPECT_EQ(runWith({"--trace", "read-input", "1", "1"}), 1);
    ASSERT_EQ(traceLines().size(), 2u) << err.str();
    EXPECT_NE(traceLines()[1].find("late reply discarded"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("late: 1 late reply thrown away\n"), std::string::npos) << err.str();
}

// watch --csv: the header, the columns, then each value read in its own
// column at the time it was read: the positions the drive reported, as many
// as it was asked for; a marker where an alarm rose. Nothing is written.
TEST_F(CliLineViews, WatchCsvIsTheRecording) {
    std::thread alarm([&] {
        EXPECT_TRUE(eventually(
            [&] {
                int positions = 0;
                for (const LoggedRequest& r : drive.traffic())
                    if (r.function == 4 && r.start == kPosition) ++positions;
                return positions >= 5;
            },
            10s));
        drive.raiseAlarms(0x0080);
    });
    const int status = runWith({"watch", "--count", "20", "--csv"});
    alarm.join();
    ASSERT_EQ(status, 0) << err.str();
    const std::vector<std::string> l = lines(out.str());
    ASSERT_GT(l.size(), 6u) << out.str();
    EXPECT_EQ(l[0], "# Selvane Setup recording");
    EXPECT_EQ(l[1], "# model,MOD-B");
    EXPECT_EQ(l[2], "# software version,1.5");
    EXPECT_EQ(l[3], "# line," + drive.portPath() + " 9600 baud even node 1");
    EXPECT_EQ(l[4].rfind("# start,2", 0), 0u) << l[4];
    EXPECT_EQ(l[5],
              "time_ms,position,speed,current,temperature_motor,temperature_electronics,status,"
              "alarm,marker");
    int positions = 0;
    int lastTime = -1;
    std::vector<std::string> markers;
    for (std::size_t i = 6; i < l.size(); ++i) {
        const std::vector<std::string> f = fields(l[i]);
        ASSERT_EQ(f.size(), 9u) << l[i];
        const int t = std::stoi(f[0]);
        EXPECT_GE(t, lastTime) << l[i];
        lastTime = t;
        int filled = 0;
        for (std::size_t c = 1; c < f.size(); ++c) filled += f[c].empty() ? 0 : 1;
        EXPECT_EQ(filled, 1) << l[i];
        if (!f[1].empty()) {
            EXPECT_EQ(f[1], "0");
            ++positions;
        }
        if (!f[8].empty()) markers.push_back(f[8]);
    }
    int asked = 0;
    for (const LoggedRequest& r : drive.traffic()) {
        EXPECT_TRUE(r.function == 3 || r.function == 4) << int(r.function);
        if (r.function == 4 && r.start == kPosition) ++asked;
    }
    EXPECT_EQ(positions, asked);
    EXPECT_EQ(markers, std::vector<std::string>{"alarm 0x0080"});
}

}  // namespace
}  // namespace selvane::cli
