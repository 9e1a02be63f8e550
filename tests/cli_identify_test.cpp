// selvane-cli against a layout-1 drive whose first reply comes late, at real
// line timing: every command identifies the drive first, and a late reply
// taken for another question would make it another model with another
// register layout, and every write after it a write to another register.
// identify, status and params set must name the drive that is there and
// write nothing but what they were asked to, where the drive keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_capture.h"
#include "sim/simulated_drive.h"

namespace selvane::cli {
namespace {

// Layout 1 (the drive's register table): jog speed in holding 13, the
// control word (its store pulse commits a write) in holding 42. Holding 12 is
// the low word of the negative software-limit distance, where layout 0 keeps
// its jog speed.
constexpr uint16_t kJogSpeed1 = 13;
constexpr uint16_t kJogSpeed0 = 12;
constexpr uint16_t kControlWord = 42;

struct LateCase {
    const char* name;
    sim::Fault fault;
    int lateByMs;
};

// One reply late by 100 to 250 ms; or the first reply 300 to 400 ms late and
// the request after it never answered.
const LateCase kCases[] = {
    {"late once 100 ms", sim::Fault::LateOnce, 100},
    {"late once 150 ms", sim::Fault::LateOnce, 150},
    {"late once 250 ms", sim::Fault::LateOnce, 250},
    {"late then silent 300 ms", sim::Fault::LateThenSilent, 300},
    {"late then silent 350 ms", sim::Fault::LateThenSilent, 350},
    {"late then silent 400 ms", sim::Fault::LateThenSilent, 400},
};

class CliLateDrive : public ::testing::Test, protected testing::CliCapture {
protected:
    void startDrive(const LateCase& c) {
        sim::SimOptions o;  // layout 1, 0x3032: MOD-B, gear 48, software 1.5
        o.lineDelay = true;
        o.lateByMs = c.lateByMs;
        o.faults = sim::faultBit(c.fault);
        drive = std::make_unique<sim::SimulatedDrive>(o);
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
    }
    int runWith(std::vector<std::string> argv) {
        argv.insert(argv.begin(), {"--port", drive->portPath()});
        return runCli(argv);
    }
    std::unique_ptr<sim::SimulatedDrive> drive;
};

TEST_F(CliLateDrive, IdentifyNamesTheDriveThatIsThere) {
    for (const LateCase& c : kCases) {
        SCOPED_TRACE(c.name);
        startDrive(c);
        EXPECT_EQ(runWith({"identify"}), 0) << err.str();
        EXPECT_EQ(out.str().rfind("Model       : MOD-B\nGear ratio  : 48\n", 0), 0u) << out.str();
        EXPECT_NE(out.str().find("SW Version: 1.5\n"), std::string::npos) << out.str();
    }
}

TEST_F(CliLateDrive, StatusReadsTheDriveThatIsThere) {
    for (const LateCase& c : kCases) {
        SCOPED_TRACE(c.name);
        startDrive(c);
        EXPECT_EQ(runWith({"status"}), 0) << err.str();
        EXPECT_EQ(out.str().rfind("position ", 0), 0u) << out.str();
        // Layout 1 reports the motor and the electronics temperature, layout
        // 0 one value.
        const std::size_t t = out.str().find("\ntemperature ");
        ASSERT_NE(t, std::string::npos) << out.str();
        const std::string line = out.str().substr(t + 1, out.str().find('\n', t + 1) - t - 1);
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 2) << line;
        for (const sim::LoggedRequest& r : drive->traffic())
            EXPECT_TRUE(r.function == 3 || r.function == 4) << "a write to " << r.start;
    }
}

TEST_F(CliLateDrive, ParamsSetWritesWhereTheDriveKeepsTheValue) {
    for (const LateCase& c : kCases) {
        SCOPED_TRACE(c.name);
        startDrive(c);
        const std::optional<uint16_t> before12 = drive->holding(kJogSpeed0);
        EXPECT_EQ(runWith({"params", "set", "jog-speed", "800"}), 0) << err.str();
        EXPECT_EQ(out.str(), "jog-speed 800\n");
        EXPECT_EQ(drive->storedHolding(kJogSpeed1), 800);
        EXPECT_EQ(drive->holding(kJogSpeed0), before12);
        for (const sim::LoggedRequest& r : drive->traffic()) {
            if (r.function != 6 && r.function != 16) continue;
            EXPECT_TRUE(r.start == kJogSpeed1 || r.start == kControlWord)
                << "a write to holding " << r.start;
        }
    }
}

// A slow link (a radio modem, an adapter with a long latency) that delays
// every reply by 250 ms: beyond the drive's reply window, so the drive is not
// found, unless the technician gives the link a margin. Within the margin each
// request is answered once, in step.
TEST_F(CliLateDrive, EveryReplyLateIsReadWithinTheReplyMargin) {
    const LateCase slowLink{"every reply 250 ms late", sim::Fault::Late, 250};
    startDrive(slowLink);
    EXPECT_EQ(runWith({"status"}), 1);
    EXPECT_EQ(out.str(), "");

    startDrive(slowLink);
    EXPECT_EQ(runWith({"--reply-margin", "400", "status"}), 0) << err.str();
    EXPECT_EQ(out.str().rfind("position ", 0), 0u) << out.str();
    const std::vector<sim::LoggedRequest> heard = drive->traffic();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0].start, 17);  // the layout-1 identification word, asked once
    EXPECT_NE(heard[1].start, 17);
    EXPECT_EQ(drive->overlaps(), 0);
}

}  // namespace
}  // namespace selvane::cli
