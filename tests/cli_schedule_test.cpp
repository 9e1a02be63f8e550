// selvane-cli schedule against the simulated drive: the file written for
// scripts, the check against the target window, a run's lines and the axis it
// moved, files that end a command before anything is sent, a drive that
// cannot be identified, Ctrl-C as STOP, and the arguments refused. Register
// addresses of layout 1 as the drive documents them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "cli_capture.h"
#include "cli_child.h"
#include "deadline.h"
#include "sim/simulated_drive.h"
#include "test_files.h"

namespace selvane::cli {
namespace {

using namespace std::chrono_literals;
using sim::LoggedRequest;
using testing::eventually;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

constexpr uint16_t kPulsePerRev = 0;
constexpr uint16_t kAcceleration = 7;
constexpr uint16_t kDeceleration = 8;
constexpr uint16_t kDeltaSpacePos = 9;   // 9..10
constexpr uint16_t kDeltaSpaceNeg = 11;  // 11..12
constexpr uint16_t kWorkSpeed = 14;
constexpr uint16_t kPreset = 18;  // 18..19
constexpr uint16_t kControlWord = 42;
constexpr uint16_t kTarget = 43;  // 43..44
constexpr uint16_t kStatusWord = 1;
constexpr uint16_t kPosition = 2;  // 2..3
constexpr uint16_t kRunning = 1U << 6;

// The schedule of the file format's own example: two steps, run once.
const std::string example =
    "Loop: NO\nSchedule count: 2\nTarget1: 1000\nTimer1: 5\nTarget2: -2000\nTimer2: 0\nEND\n";

bool isWrite(const LoggedRequest& r) { return r.function == 6 || r.function == 16; }

class CliSchedule : public ::testing::Test, protected testing::CliCapture {
protected:
    // A drive that moves briskly, with a target window of -1500..3500
    // (preset 500, delta spaces 3000 and 2000, a wide position range).
    void SetUp() override { startDrive(); }
    void startDrive() {
        drive = std::make_unique<sim::SimulatedDrive>(sim::SimOptions{});
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
        for (const auto& [reg, value] : {std::pair<uint16_t, uint16_t>{kAcceleration, 50000},
                                         {kDeceleration, 50000},
                                         {kWorkSpeed, 20000},
                                         {kPulsePerRev, 100}})
            ASSERT_TRUE(drive->setHolding(reg, value));
        setHolding32(kPreset, 500);
        setHolding32(kDeltaSpacePos, 3000);
        setHolding32(kDeltaSpaceNeg, 2000);
    }
    void setHolding32(uint16_t reg, int32_t value) {
        ASSERT_TRUE(
            drive->setHolding(reg, static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16)));
        ASSERT_TRUE(drive->setHolding(reg + 1, static_cast<uint16_t>(value & 0xFFFF)));
    }
    int32_t position() const {
        const uint32_t high = drive->input(kPosition).value_or(0);
        const uint32_t low = drive->input(kPosition + 1).value_or(0);
        return static_cast<int32_t>(high << 16 | low);
    }
    int runWith(std::vector<std::string> argv, const std::atomic<bool>* stop = nullptr) {
        argv.insert(argv.begin(), {"--port", drive->portPath()});
        return runCli(argv, stop);
    }
    std::vector<uint16_t> controlWordWrites() const {
        std::vector<uint16_t> words;
        for (const LoggedRequest& r : drive->traffic())
            if (r.function == 6 && r.start == kControlWord && !r.values.empty())
                words.push_back(r.values[0]);
        return words;
    }
    // The control word writes since the last write of the target (all of
    // them when the log holds none).
    std::vector<uint16_t> controlWordWritesAfterTheLastTarget() const {
        const std::vector<LoggedRequest> t = drive->traffic();
        std::size_t from = 0;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i].function == 16 && t[i].start == kTarget) from = i + 1;
        std::vector<uint16_t> words;
        for (std::size_t i = from; i < t.size(); ++i)
            if (t[i].function == 6 && t[i].start == kControlWord && !t[i].values.empty())
                words.push_back(t[i].values[0]);
        return words;
    }
    bool anyWrite() const {
        for (const LoggedRequest& r : drive->traffic())
            if (isWrite(r)) return true;
        return false;
    }

    TempFolder dir;
    std::unique_ptr<sim::SimulatedDrive> drive;
};

TEST_F(CliSchedule, SaveWritesTheFileFormatAndNeedsNoPort) {
    const std::string file = dir / "example.dat";
    CliOptions o;
    std::string error;
    ASSERT_EQ(
        parseArguments({"schedule", "save", file, "--step", "1000:5", "--step=-2000:0"}, o, error),
        Parsed::Run)
        << error;
    EXPECT_EQ(run(o, out, err), 0) << err.str();
    EXPECT_EQ(readBytes(file), example);
    EXPECT_EQ(out.str(), "");

    // Into a folder that is not there: said, exit 1.
    CliOptions missing;
    ASSERT_EQ(parseArguments({"schedule", "save", dir / "none/s.dat", "--step", "1:1", "--loop"},
                             missing, error),
              Parsed::Run);
    EXPECT_EQ(run(missing, out, err), 1);
    EXPECT_NE(err.str().find("could not be saved"), std::string::npos) << err.str();
}

TEST_F(CliSchedule, CheckListsEveryStepOutsideTheTargetWindow) {
    const std::string good = dir / "good.dat";
    const std::string bad = dir / "bad.dat";
    writeBytes(good,
               "Loop: NO\nSchedule count: 2\nTarget1: 3500\nTimer1: 1\nTarget2: -1500\n"
               "Timer2: 0\nEND\n");
    writeBytes(bad,
               "Loop: NO\nSchedule count: 3\nTarget1: 3501\nTimer1: 1\nTarget2: 0\n"
               "Timer2: 0\nTarget3: -1501\nTimer3: 0\nEND\n");
    EXPECT_EQ(runWith({"schedule", "check", good}), 0) << err.str();
    EXPECT_EQ(out.str(), "2 steps inside the target window -1500..3500\n");

    EXPECT_EQ(runWith({"schedule", "check", bad}), 1);
    EXPECT_EQ(out.str(),
              "step 1: target 3501 is outside the target window -1500..3500\n"
              "step 3: target -1501 is outside the target window -1500..3500\n");
    EXPECT_FALSE(anyWrite());
}

TEST_F(CliSchedule, RunPrintsEachStepAndLeavesTheAxisAtTheLastTarget) {
    const std::string file = dir / "two.dat";
    writeBytes(file,
               "Loop: NO\nSchedule count: 2\nTarget1: 3000\nTimer1: 1\nTarget2: -1000\n"
               "Timer2: 0\nEND\n");
    EXPECT_EQ(runWith({"schedule", "run", file}), 0) << err.str();
    EXPECT_EQ(out.str(),
              "step 1 target 3000\nstep 1 reached\nstep 1 dwell ended\n"
              "step 2 target -1000\nstep 2 reached\nstep 2 dwell ended\nrun ended\n");
    EXPECT_EQ(position(), -1000);
    std::vector<int32_t> targets;
    for (const LoggedRequest& r : drive->traffic())
        if (r.function == 16 && r.start == kTarget && r.values.size() == 2)
            targets.push_back(static_cast<int32_t>(uint32_t{r.values[0]} << 16 | r.values[1]));
    EXPECT_EQ(targets, (std::vector<int32_t>{3000, -1000}));

    // A step outside the window: said, nothing started.
    drive->clearTraffic();
    writeBytes(file, "Loop: NO\nSchedule count: 1\nTarget1: 9999\nTimer1: 0\nEND\n");
    EXPECT_EQ(runWith({"schedule", "run", file}), 1);
    EXPECT_NE(err.str().find("step 1: target 9999 is outside the target window -1500..3500"),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(anyWrite());
}

// Nothing is sent for a file that cannot be read or is malformed; a drive
// that cannot be identified gets its identification reads only.
TEST_F(CliSchedule, BadFilesAndAnUnknownDriveStartNothing) {
    const std::string malformed = dir / "crlf.dat";
    writeBytes(malformed, "Loop: NO\r\nSchedule count: 1\r\nTarget1: 5\r\nTimer1: 1\r\nEND\r\n");
    const std::string good = dir / "one.dat";
    writeBytes(good, "Loop: NO\nSchedule count: 1\nTarget1: 5\nTimer1: 1\nEND\n");
    // A named pipe with no writer: opening it for reading would wait for one.
    const std::string pipe = dir / "pipe.dat";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        uint16_t faults;
        const char* says;
    };
    const Case cases[] = {
        {"missing file", {"schedule", "run", dir / "none.dat"}, 0, "could not be opened"},
        {"malformed file", {"schedule", "run", malformed}, 0, "line 1: expected YES or NO"},
        {"malformed file, check", {"schedule", "check", malformed}, 0, "is not a schedule file"},
        {"named pipe, check",
         {"schedule", "check", pipe},
         0,
         "is not a regular file but a named pipe: it was not read. Nothing was sent."},
        {"named pipe, run", {"schedule", "run", pipe}, 0, "is not a regular file but a named pipe"},
        {"silent drive",
         {"schedule", "run", good},
         sim::faultBit(sim::Fault::Silent),
         "identification failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drive->setFaults(c.faults);
        drive->clearTraffic();
        const testing::Deadline deadline(20s, c.what);
        EXPECT_EQ(runWith(c.args), 1);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(anyWrite());
        if (c.faults == 0) {
            EXPECT_TRUE(drive->traffic().empty());
        }
    }
}

TEST_F(CliSchedule, InterruptIsStopWithItsStopPulses) {
    const std::string file = dir / "loop.dat";
    writeBytes(file,
               "Loop: NO\nSchedule count: 2\nTarget1: 3000\nTimer1: 0\nTarget2: -1000\n"
               "Timer2: 0\nEND\n");
    ASSERT_TRUE(drive->setHolding(kWorkSpeed, 300));  // still moving when stopped

    // In the program: the flag set by Ctrl-C, during a loop run (--loop).
    std::atomic<bool> interrupted{false};
    std::thread ctrlC([&] {
        eventually([&] { return (drive->input(kStatusWord).value_or(0) & kRunning) != 0; }, 5000ms);
        interrupted.store(true);
    });
    EXPECT_EQ(runWith({"schedule", "run", file, "--loop"}, &interrupted), exitInterrupted);
    ctrlC.join();
    EXPECT_EQ(out.str(), "step 1 target 3000\nrun stopped\n");
    EXPECT_EQ(err.str(), "schedule run: interrupted; the axis was stopped\n");
    // Stopped while moving: two stop pulses, bit 2 low then high each time.
    const std::vector<uint16_t> writes = controlWordWrites();
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(std::vector<uint16_t>(writes.end() - 4, writes.end()),
              (std::vector<uint16_t>{0x0080, 0x0084, 0x0080, 0x0084}));
    EXPECT_TRUE(eventually(
        [&] { return (drive->input(kStatusWord).value_or(kRunning) & kRunning) == 0; }, 3000ms));

    // The program itself, sent SIGINT.
    drive->clearTraffic();
    const testing::Child child =
        testing::spawnCli({"--port", drive->portPath(), "schedule", "run", file, "--loop"});
    ASSERT_GT(child.pid, 0) << testing::cliPath();
    ASSERT_TRUE(eventually([&] { return (drive->input(kStatusWord).value_or(0) & kRunning) != 0; },
                           5000ms));
    ASSERT_EQ(kill(child.pid, SIGINT), 0);
    EXPECT_EQ(testing::waitExit(child.pid), exitInterrupted);
    EXPECT_NE(testing::readAll(child.err).find("interrupted; the axis was stopped"),
              std::string::npos);
    const std::vector<uint16_t> stopped = controlWordWrites();
    ASSERT_GE(stopped.size(), 2u);
    EXPECT_EQ(std::vector<uint16_t>(stopped.end() - 2, stopped.end()),
              (std::vector<uint16_t>{0x0080, 0x0084}));
}

// A run that cannot go on ends with exit 1 and says why on stderr, after its
// stop pulse: a step's target whose write got no answer in time (no start
// pulse follows it; the axis stays at step 1), an alarm raised while the
// axis moves (named), a drive that goes silent while the axis moves (the
// command ends instead of waiting for arrival for ever, and says that its
// stop could not reach the drive).
TEST_F(CliSchedule, RunThatCannotGoOnEndsWithExit1AndSaysWhy) {
    struct Case {
        const char* what;
        bool whileMoving;  // else during step 1's dwell
        // Set before the run; one that waits for a chosen request does not
        // depend on when the test's own thread gets to run.
        std::function<void(sim::SimulatedDrive&)> arm;
        std::function<void(sim::SimulatedDrive&)> fault;
        std::string out;
        std::vector<std::string> says;
        bool stopReachesTheDrive;
    };
    const Case cases[] = {
        {"step 2's target lost",
         false,
         // The second write of the target's registers: step 2's.
         [](sim::SimulatedDrive& d) {
             d.setFaultsOnWrite(kTarget, sim::faultBit(sim::Fault::LateOnce), 1);
         },
         [](sim::SimulatedDrive&) {},
         "step 1 target 3000\nstep 1 reached\nstep 1 dwell ended\nstep 2 target -1000\n"
         "run stopped\n",
         {"schedule run: Step 2: the target -1000 did not reach the drive (",
          "No start pulse was sent; the run was stopped.\n"},
         true},
        {"alarm while moving",
         true,
         nullptr,
         [](sim::SimulatedDrive& d) { d.raiseAlarms(0x0080); },
         "step 1 target 3000\nrun stopped\n",
         {"schedule run: Step 1: the drive reports an alarm: Overcurrent; the run was "
          "stopped.\n"},
         true},
        {"silent while moving",
         true,
         nullptr,
         [](sim::SimulatedDrive& d) { d.setFaults(sim::faultBit(sim::Fault::Silent)); },
         "step 1 target 3000\nrun stopped\n",
         {"schedule run: Step 1: the drive does not answer (", "The stop did not reach the drive (",
          "Press STOP or EMERGENCY.\n"},
         false},
    };
    const std::string file = dir / "two.dat";
    writeBytes(file,
               "Loop: NO\nSchedule count: 2\nTarget1: 3000\nTimer1: 1\nTarget2: -1000\n"
               "Timer2: 0\nEND\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh drive at 0, slow enough to be caught moving.
        startDrive();
        ASSERT_TRUE(drive->setHolding(kWorkSpeed, 2000));
        if (c.arm) c.arm(*drive);
        std::thread fault([&] {
            // A fault armed before the run needs no watching.
            if (c.arm) return;
            // Moving, or at step 1; then the run reads the status word: past
            // its start pulse, or dwelling with step 2's target as its next
            // request.
            EXPECT_TRUE(eventually(
                [&] {
                    return c.whileMoving ? (drive->input(kStatusWord).value_or(0) & kRunning) != 0
                                         : position() == 3000;
                },
                10000ms));
            drive->clearTraffic();
            EXPECT_TRUE(eventually(
                [&] {
                    for (const LoggedRequest& r : drive->traffic())
                        if (r.function == 4 && r.start == kStatusWord) return true;
                    return false;
                },
                2000ms));
            drive->clearTraffic();
            c.fault(*drive);
        });
        const auto began = std::chrono::steady_clock::now();
        {
            // A run that waited for arrival for ever would hang the test.
            const testing::Deadline deadline(30s, c.what);
            EXPECT_EQ(runWith({"schedule", "run", file}), 1);
        }
        fault.join();
        EXPECT_LT(std::chrono::steady_clock::now() - began, 15s);
        drive->setFaults(0);
        EXPECT_EQ(out.str(), c.out);
        for (const std::string& part : c.says)
            EXPECT_NE(err.str().find(part), std::string::npos) << err.str();

        const std::vector<uint16_t> writes = controlWordWritesAfterTheLastTarget();
        for (uint16_t w : writes) EXPECT_EQ(w & 0x40, 0) << "start bit in " << w;
        if (c.stopReachesTheDrive) {
            EXPECT_EQ(writes, (std::vector<uint16_t>{0x0080, 0x0084}));
            EXPECT_TRUE(eventually(
                [&] { return (drive->input(kStatusWord).value_or(kRunning) & kRunning) == 0; },
                3000ms));
        }
        if (!c.whileMoving) {
            EXPECT_EQ(position(), 3000);
        }
    }
}

TEST(CliScheduleArguments, WrongArgumentsAreRefused) {
    const std::vector<std::vector<std::string>> refused = {
        {"schedule"},
        {"schedule", "play", "a.dat"},
        {"schedule", "run"},
        {"--port", "p", "schedule", "check", "a.dat", "--loop"},
        {"schedule", "run", "a.dat"},   // no port
        {"schedule", "save", "a.dat"},  // no step
        {"schedule", "save", "a.dat", "--step", "100"},
        {"schedule", "save", "a.dat", "--step", "100:x"},
        {"schedule", "save", "a.dat", "--step", "3000000000:1"},
        {"schedule", "save", "a.dat", "--step", "1:1", "--step", "2:1", "--step", "3:1", "--step",
         "4:1", "--step", "5:1", "--step", "6:1", "--step", "7:1"},
        {"--port", "p", "schedule", "run", "a.dat", "--step", "1:1"},
        {"--port", "p", "--lang", "it", "schedule", "run", "a.dat"},
    };
    for (const auto& args : refused) {
        std::string all;
        for (const std::string& a : args) all += a + " ";
        SCOPED_TRACE(all);
        CliOptions o;
        std::string error;
        EXPECT_EQ(parseArguments(args, o, error), Parsed::Error);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace selvane::cli
