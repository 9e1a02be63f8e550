// selvane-cli params against the simulated drive on a pseudo-terminal: a
// setup saved and loaded back into a drive that holds other values, backups
// that must be refused with nothing written, a dry run, a value outside its
// range. Register addresses are those of the drive's two layouts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_capture.h"
#include "sim/simulated_drive.h"
#include "test_files.h"

namespace selvane::cli {
namespace {

struct Layout {
    int profile;
    uint16_t pulsePerRev, jogSpeed, workSpeed, kpPosLoop, countDir, jogStep, deltaPos, preset;
};
constexpr Layout kLayout1{1, 0, 13, 14, 5, 15, 20, 9, 18};
constexpr Layout kLayout0{0, 0, 12, 13, 4, 15, 25, 8, 22};
constexpr uint16_t kControlWord = 42;
constexpr uint16_t kWatchdogBit = 1U << 8;
constexpr uint16_t kStoreBit = 1U << 9;

bool anyWrite(const std::vector<sim::LoggedRequest>& traffic) {
    return std::any_of(traffic.begin(), traffic.end(), [](const sim::LoggedRequest& r) {
        return r.function == 6 || r.function == 16;
    });
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class CliParams : public ::testing::Test, protected testing::CliCapture {
protected:
    // A drive whose setup every model's entry rules accept: 1024 pulses per
    // revolution, delta spaces of 500000, speeds within 1..1066.
    void startDrive(const Layout& l, sim::SimOptions o = {}) {
        o.profile = l.profile;
        drive = std::make_unique<sim::SimulatedDrive>(std::move(o));
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
        ASSERT_TRUE(drive->setHolding(l.pulsePerRev, 1024));
        ASSERT_TRUE(drive->setHolding(l.deltaPos, 0x0007));
        ASSERT_TRUE(drive->setHolding(static_cast<uint16_t>(l.deltaPos + 1), 0xA120));
        ASSERT_TRUE(drive->setHolding(static_cast<uint16_t>(l.deltaPos + 2), 0x0007));
        ASSERT_TRUE(drive->setHolding(static_cast<uint16_t>(l.deltaPos + 3), 0xA120));
        ASSERT_TRUE(drive->setHolding(l.jogSpeed, 300));
        ASSERT_TRUE(drive->setHolding(l.workSpeed, 1000));
    }
    int runWith(std::vector<std::string> argv) {
        argv.insert(argv.begin(), {"--port", drive->portPath()});
        return runCli(argv);
    }
    testing::TempFolder folder;  // removed with the fixture
    std::filesystem::path dir = folder.path();
    std::unique_ptr<sim::SimulatedDrive> drive;
};

TEST_F(CliParams, SaveThenLoadIntoAChangedDriveRestoresEverything) {
    for (const Layout& l : {kLayout1, kLayout0}) {
        SCOPED_TRACE("layout " + std::to_string(l.profile));
        startDrive(l);
        const auto saved = dir / ("layout" + std::to_string(l.profile) + ".params");
        ASSERT_EQ(runWith({"params", "save", saved.string()}), 0) << err.str();
        const std::string text = readFile(saved);
        EXPECT_NE(text.find("jog-speed 300\n"), std::string::npos) << text;

        // Other values: in the registers, and an option bit.
        const std::vector<std::pair<uint16_t, uint16_t>> before = {
            {l.jogSpeed, 300},
            {l.workSpeed, 1000},
            {l.kpPosLoop, *drive->holding(l.kpPosLoop)},
            {l.countDir, 0},
            {l.jogStep, *drive->holding(l.jogStep)}};
        ASSERT_TRUE(drive->setHolding(l.jogSpeed, 700));
        ASSERT_TRUE(drive->setHolding(l.workSpeed, 900));
        ASSERT_TRUE(drive->setHolding(l.kpPosLoop, 333));
        ASSERT_TRUE(drive->setHolding(l.countDir, 1));
        ASSERT_TRUE(drive->setHolding(l.jogStep, 55));
        ASSERT_TRUE(drive->setHolding(kControlWord, *drive->holding(kControlWord) | kWatchdogBit));

        ASSERT_EQ(runWith({"params", "load", saved.string()}), 0) << err.str();
        for (const auto& [reg, value] : before) {
            EXPECT_EQ(drive->holding(reg), value) << "register " << reg;
            EXPECT_EQ(drive->storedHolding(reg), value) << "stored register " << reg;
        }
        EXPECT_EQ(*drive->holding(kControlWord) & kWatchdogBit, 0);

        // What the drive holds now saves to the same file.
        const auto again = dir / "again.params";
        ASSERT_EQ(runWith({"params", "save", again.string()}), 0) << err.str();
        EXPECT_EQ(readFile(again), text);
        drive.reset();
    }
}

TEST_F(CliParams, BadBackupsAreRefusedWithNothingWritten) {
    startDrive(kLayout1);
    const auto good = dir / "good.params";
    ASSERT_EQ(runWith({"params", "save", good.string()}), 0) << err.str();
    const std::string text = readFile(good);
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"another model",
         replaced(replaced(text, "model-index 1", "model-index 0"), "model-name MOD-B",
                  "model-name MOD-A"),
         {}},
        {"another model, forced",
         replaced(replaced(text, "model-index 1", "model-index 0"), "model-name MOD-B",
                  "model-name MOD-A"),
         {"--force"}},
        {"another layout", replaced(text, "layout 1", "layout 0"), {}},
        {"truncated", text.substr(0, text.size() / 2), {}},
        {"without its end", replaced(text, "end\n", ""), {}},
        {"a value edited to garbage", replaced(text, "jog-speed 300", "jog-speed 3x0"), {}},
        {"a value outside the rules", replaced(text, "jog-speed 300", "jog-speed 5000"), {}},
        {"a line twice", replaced(text, "jog-speed 300\n", "jog-speed 300\njog-speed 300\n"), {}},
        {"not a backup at all", "hello\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "bad.params";
        writeFile(file, c.text);
        drive->clearTraffic();
        std::vector<std::string> argv = {"params", "load", file.string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(runWith(argv), 1);
        EXPECT_NE(err.str().find("nothing written"), std::string::npos) << err.str();
        EXPECT_FALSE(anyWrite(drive->traffic()));
    }
}

TEST_F(CliParams, LoadNamesTheValuesTheDriveDidNotTake) {
    startDrive(kLayout1);
    const auto saved = dir / "setup.params";
    ASSERT_EQ(runWith({"params", "save", saved.string()}), 0) << err.str();
    const std::string text = readFile(saved);
    const auto kp = text.find("kp-position ");
    ASSERT_NE(kp, std::string::npos);
    const auto lineEnd = text.find('\n', kp);
    writeFile(saved, text.substr(0, kp) + "kp-position 0" + text.substr(lineEnd));
    EXPECT_EQ(runWith({"params", "load", saved.string()}), 1);
    EXPECT_NE(err.str().find("kp-position 0: not taken: the drive marks it invalid"),
              std::string::npos)
        << err.str();
    EXPECT_NE(out.str().find("1 not taken by the drive"), std::string::npos) << out.str();
}

TEST_F(CliParams, DryRunPrintsTheChangesAndWritesNothing) {
    startDrive(kLayout1);
    const auto saved = dir / "setup.params";
    ASSERT_EQ(runWith({"params", "save", saved.string()}), 0) << err.str();
    ASSERT_TRUE(drive->setHolding(kLayout1.jogSpeed, 700));
    ASSERT_TRUE(drive->setHolding(kLayout1.countDir, 1));
    drive->clearTraffic();
    ASSERT_EQ(runWith({"params", "load", saved.string(), "--dry-run"}), 0) << err.str();
    EXPECT_NE(out.str().find("jog-speed 700 -> 300\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("count-direction ccw -> cw\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("2 changes"), std::string::npos) << out.str();
    EXPECT_FALSE(anyWrite(drive->traffic()));
    EXPECT_EQ(drive->holding(kLayout1.jogSpeed), 700);
}

TEST_F(CliParams, SetChecksWritesAndPrintsWhatTheDriveHolds) {
    startDrive(kLayout1);
    drive->clearTraffic();
    // The jog step is 1..10000 on every model.
    EXPECT_EQ(runWith({"params", "set", "jog-step", "10001"}), 1);
    EXPECT_NE(err.str().find("1..10000"), std::string::npos) << err.str();
    EXPECT_FALSE(anyWrite(drive->traffic()));

    EXPECT_EQ(runWith({"params", "set", "jog-step", "250"}), 0) << err.str();
    EXPECT_EQ(out.str(), "jog-step 250\n");
    EXPECT_EQ(drive->storedHolding(kLayout1.jogStep), 250);

    EXPECT_EQ(runWith({"params", "set", "count-direction", "ccw"}), 0) << err.str();
    EXPECT_EQ(out.str(), "count-direction ccw\n");
    EXPECT_EQ(drive->holding(kLayout1.countDir), 1);
    // Committed: the drive keeps it over its next start.
    EXPECT_EQ(drive->storedHolding(kLayout1.countDir), 1);

    // What the drive holds already, in a sound setup, is not written again.
    drive->clearTraffic();
    EXPECT_EQ(runWith({"params", "set", "jog-step", "250"}), 0) << err.str();
    EXPECT_EQ(out.str(), "jog-step 250\n");
    EXPECT_NE(err.str().find("nothing written"), std::string::npos) << err.str();
    EXPECT_FALSE(anyWrite(drive->traffic()));

    // Inside the entry rules (0..1000) but below what the drive takes (its
    // position loop needs a gain): the drive marks it invalid, and so do we.
    EXPECT_EQ(runWith({"params", "set", "kp-position", "0"}), 1);
    EXPECT_NE(err.str().find("kp-position 0: not taken: the drive marks it invalid"),
              std::string::npos)
        << err.str();

    // Absent from layout 1: not printed by show, refused by set.
    ASSERT_EQ(runWith({"params", "show", "advanced"}), 0) << err.str();
    EXPECT_EQ(out.str().find("max-current"), std::string::npos) << out.str();
    EXPECT_EQ(runWith({"params", "set", "max-current", "100"}), 1);
}

// A fresh drive's own setup, both layouts: saved without a warning, loaded
// back with nothing written, and restored after the drive was changed.
TEST_F(CliParams, AFreshDrivesBackupRoundTrips) {
    for (int profile : {1, 0}) {
        SCOPED_TRACE("layout " + std::to_string(profile));
        sim::SimOptions o;
        o.profile = profile;
        drive = std::make_unique<sim::SimulatedDrive>(std::move(o));
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
        const auto saved = dir / "fresh.params";
        ASSERT_EQ(runWith({"params", "save", saved.string()}), 0) << err.str();
        EXPECT_EQ(err.str(), "");
        drive->clearTraffic();
        ASSERT_EQ(runWith({"params", "load", saved.string()}), 0) << err.str();
        EXPECT_FALSE(anyWrite(drive->traffic()));
        EXPECT_NE(out.str().find("0 parameters and 0 options written (the drive held the "
                                 "backup already)"),
                  std::string::npos)
            << out.str();

        const Layout& l = profile == 1 ? kLayout1 : kLayout0;
        const uint16_t jog = *drive->holding(l.jogSpeed);
        const uint16_t step = *drive->holding(l.jogStep);
        ASSERT_TRUE(drive->setHolding(l.jogSpeed, static_cast<uint16_t>(jog - 1)));
        ASSERT_TRUE(drive->setHolding(l.jogStep, static_cast<uint16_t>(step + 1)));
        ASSERT_EQ(runWith({"params", "load", saved.string()}), 0) << err.str();
        EXPECT_EQ(drive->holding(l.jogSpeed), jog);
        EXPECT_EQ(drive->storedHolding(l.jogStep), step);
        drive.reset();
    }
}

// Only what differs is written, each value followed by its own store pulse.
TEST_F(CliParams, LoadWritesOnlyTheChangedValuesEachWithItsCommit) {
    startDrive(kLayout1);
    const auto saved = dir / "setup.params";
    ASSERT_EQ(runWith({"params", "save", saved.string()}), 0) << err.str();
    ASSERT_TRUE(drive->setHolding(kLayout1.jogSpeed, 700));
    ASSERT_TRUE(drive->setHolding(kLayout1.kpPosLoop, 333));
    ASSERT_TRUE(drive->setHolding(kLayout1.jogStep, 55));
    drive->clearTraffic();
    ASSERT_EQ(runWith({"params", "load", saved.string()}), 0) << err.str();
    std::vector<std::pair<uint16_t, uint16_t>> setupWrites;
    int storePulses = 0;
    const uint16_t kp = *drive->holding(kLayout1.kpPosLoop);
    for (const sim::LoggedRequest& r : drive->traffic()) {
        if (r.function != 6 && r.function != 16) continue;
        if (r.start == kControlWord) {
            if ((r.values[0] & kStoreBit) != 0) ++storePulses;
            continue;
        }
        setupWrites.emplace_back(r.start, r.values.back());
    }
    // In the backup's order, each with the value the drive held when saved.
    EXPECT_EQ(setupWrites,
              (std::vector<std::pair<uint16_t, uint16_t>>{
                  {kLayout1.jogStep, 100}, {kLayout1.jogSpeed, 300}, {kLayout1.kpPosLoop, kp}}));
    EXPECT_NE(kp, 333);
    EXPECT_EQ(storePulses, 3);
    EXPECT_NE(out.str().find("3 parameters and 0 options written"), std::string::npos) << out.str();
}

// Values the drive refuses although the entry rules accept them, among them
// values without a mark of their own in the invalid-parameter mask: never
// reported as taken, by params set nor by params load. The drive's limits:
// the position window up to the max following error (2000), the Kp gains
// from 1, the position window time up to 5000 ms, the max following error
// from 1.
TEST_F(CliParams, ValuesTheDriveRefusesAreNeverReportedTaken) {
    struct Case {
        int profile;
        const char* name;
        const char* value;
        bool ownMark;  // the layout's mask has a mark for it
    };
    const Case cases[] = {
        {1, "position-window", "3000", false},
        {1, "position-window-time", "8000", true},
        {1, "kp-position", "0", true},
        {0, "position-window", "3000", false},
        {0, "position-window-time", "8000", false},
        {0, "kp-position", "0", false},
        {0, "max-following-error", "0", false},
        {0, "kp-current", "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("layout ") + std::to_string(c.profile) + " " + c.name + " " +
                     c.value);
        startDrive(c.profile == 1 ? kLayout1 : kLayout0);
        EXPECT_EQ(runWith({"params", "set", c.name, c.value}), 1);
        const std::string expected =
            std::string(c.name) + " " + c.value + ": not taken: " +
            (c.ownMark ? "the drive marks it invalid"
                       : "the drive reports invalid parameters after this write");
        EXPECT_NE(err.str().find(expected), std::string::npos) << err.str();

        // The same value in a backup, on a drive restarted with its stored
        // setup: the load does not pass it either.
        drive.reset();
        startDrive(c.profile == 1 ? kLayout1 : kLayout0);
        const auto saved = dir / "setup.params";
        ASSERT_EQ(runWith({"params", "save", saved.string()}), 0) << err.str();
        std::string text = readFile(saved);
        const auto at = text.find(std::string("\n") + c.name + " ");
        ASSERT_NE(at, std::string::npos);
        const auto end = text.find('\n', at + 1);
        text = text.substr(0, at + 1) + c.name + " " + c.value + text.substr(end);
        writeFile(saved, text);
        EXPECT_EQ(runWith({"params", "load", saved.string()}), 1);
        EXPECT_NE(err.str().find(expected), std::string::npos) << err.str();
        EXPECT_NE(out.str().find("1 not taken by the drive"), std::string::npos) << out.str();
        drive.reset();
    }
}

// The alarm word flags invalid parameters but the mask cannot be read: the
// value is not confirmed, never taken.
TEST_F(CliParams, AMaskThatCannotBeReadLeavesTheValueNotConfirmed) {
    for (const Layout& l : {kLayout1, kLayout0}) {
        SCOPED_TRACE("layout " + std::to_string(l.profile));
        startDrive(l);
        drive->setUnanswered(4, l.profile == 1 ? 8 : 9);  // the mask's input registers
        EXPECT_EQ(runWith({"params", "set", "kp-position", "0"}), 1);
        EXPECT_NE(err.str().find("kp-position 0: not confirmed"), std::string::npos) << err.str();
        drive.reset();
    }
}

// A new pulses per revolution names every value the drive then refuses: at
// 512 pulses per revolution the geared model's motor reaches 533 pulse/s, the
// factory work speed of 1000 no longer.
TEST_F(CliParams, PulsesPerRevolutionNamesTheDependentsTheDriveRefused) {
    sim::SimOptions o;
    drive = std::make_unique<sim::SimulatedDrive>(std::move(o));
    std::string error;
    ASSERT_TRUE(drive->start(&error)) << error;
    drive->clearTraffic();
    EXPECT_EQ(runWith({"params", "set", "pulses-per-rev", "512"}), 1);
    EXPECT_EQ(out.str(), "pulses-per-rev 512\n");
    EXPECT_NE(err.str().find("the drive marks work-speed invalid"), std::string::npos) << err.str();
    // One value written, one commit: the dependents the user did not change
    // are not written again.
    int writes = 0;
    for (const sim::LoggedRequest& r : drive->traffic())
        if ((r.function == 6 || r.function == 16) && r.start != kControlWord) ++writes;
    EXPECT_EQ(writes, 1);
}

// The drive vanishes halfway through a load: what reached it, what is in
// doubt and what was not sent are named, and the drive holds a mix.
TEST_F(CliParams, ALoadOntoADriveUnpluggedHalfwayNamesWhatReachedIt) {
    const auto saved = dir / "setup.params";
    // Four values differ from the backup; they are written in the backup's
    // order: jog-step, work-speed, jog-speed, kp-position.
    const auto changeDrive = [this] {
        ASSERT_TRUE(drive->setHolding(kLayout1.jogStep, 55));
        ASSERT_TRUE(drive->setHolding(kLayout1.workSpeed, 900));
        ASSERT_TRUE(drive->setHolding(kLayout1.jogSpeed, 700));
        ASSERT_TRUE(drive->setHolding(kLayout1.kpPosLoop, 333));
    };
    // A rehearsal on a drive that stays: how many requests come before the
    // first write.
    startDrive(kLayout1);
    ASSERT_EQ(runWith({"params", "save", saved.string()}), 0) << err.str();
    changeDrive();
    drive->clearTraffic();
    ASSERT_EQ(runWith({"params", "load", saved.string()}), 0) << err.str();
    const auto traffic = drive->traffic();
    const auto firstWrite = std::find_if(traffic.begin(), traffic.end(), [](const auto& r) {
        return (r.function == 6 || r.function == 16) && r.start != kControlWord;
    });
    ASSERT_NE(firstWrite, traffic.end());
    const int beforeFirstWrite = static_cast<int>(firstWrite - traffic.begin());
    drive.reset();

    // Each value takes six transactions: its write, two read-modify-writes
    // of the control word, the alarm word. The drive vanishes after two.
    sim::SimOptions o;
    o.unplugAfter = beforeFirstWrite + 2 * 6;
    o.replugMs = 60000;
    startDrive(kLayout1, o);
    changeDrive();
    EXPECT_EQ(runWith({"params", "load", saved.string()}), 1);
    const std::string e = err.str();
    EXPECT_NE(e.find("the load stopped halfway\nparams: written and committed:\n  jog-step "
                     "100\n  work-speed 1000\nparams: in doubt:\n  jog-speed 300: the write "
                     "was not confirmed; it may or may not have reached the drive"),
              std::string::npos)
        << e;
    EXPECT_NE(e.find("params: not sent:\n  kp-position "), std::string::npos) << e;
    EXPECT_NE(e.find("the drive now holds a mix of the backup and its earlier setup; 'params "
                     "load " +
                     saved.string() + " --dry-run' shows what a load would still write"),
              std::string::npos)
        << e;
    EXPECT_EQ(e.find("result"), std::string::npos) << "no raw result numbers: " << e;
    EXPECT_EQ(e.find("0x"), std::string::npos) << "no raw result numbers: " << e;
}

// Backups edited or chosen by hand: each refused at once with its reason,
// nothing written; a byte-order mark is no reason.
TEST_F(CliParams, HandEditedBackups) {
    startDrive(kLayout1);
    const auto good = dir / "good.params";
    ASSERT_EQ(runWith({"params", "save", good.string()}), 0) << err.str();
    const std::string text = readFile(good);

    const auto bom = dir / "bom.params";
    writeFile(bom, "\xEF\xBB\xBF" + text);
    EXPECT_EQ(runWith({"params", "load", bom.string()}), 0) << err.str();

    const auto big = dir / "big.params";
    writeFile(big, text + std::string(70000, '#'));
    const auto missingLine = dir / "missing.params";
    writeFile(missingLine, replaced(text, "jog-speed 300\n", ""));
    const auto unreadable = dir / "unreadable.params";
    writeFile(unreadable, text);
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    struct Case {
        std::string path;
        std::string says;
    };
    std::vector<Case> cases = {
        {dir.string(), " is a folder, not a file; nothing written"},
        {"/dev/zero", "/dev/zero is a device, not a file; nothing written"},
        {big.string(), " is larger than 65536 bytes"},
        {(dir / "absent.params").string(),
         " cannot be opened (No such file or directory); nothing written"},
        {missingLine.string(), "the backup lacks jog-speed (force loads what is there)"},
    };
    // Root reads a file whatever its permissions say.
    if (::access(unreadable.c_str(), R_OK) != 0)
        cases.push_back({unreadable.string(), " cannot be opened (Permission denied)"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        drive->clearTraffic();
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(runWith({"params", "load", c.path}), 1);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("nothing written"), std::string::npos) << err.str();
        EXPECT_FALSE(anyWrite(drive->traffic()));
    }

    // Forced, what is there is loaded and what was not is named.
    ASSERT_TRUE(drive->setHolding(kLayout1.jogStep, 55));
    EXPECT_EQ(runWith({"params", "load", missingLine.string(), "--force"}), 0) << err.str();
    EXPECT_NE(err.str().find("not in the backup, left as the drive holds them: jog-speed"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(drive->holding(kLayout1.jogStep), 100);
}

// A save names the values a load would refuse (exit 3), and a save that
// cannot be written whole leaves the old file as it was and nothing else.
TEST_F(CliParams, SaveWarnsAndNeverLeavesAHalfFile) {
    startDrive(kLayout1);
    ASSERT_TRUE(drive->setHolding(kLayout1.pulsePerRev, 4096));  // beyond 1..1024
    const auto saved = dir / "setup.params";
    EXPECT_EQ(runWith({"params", "save", saved.string()}), 3);
    EXPECT_NE(err.str().find("warning: pulses-per-rev 4096 is outside 1..1024"), std::string::npos)
        << err.str();
    EXPECT_NE(readFile(saved).find("pulses-per-rev 4096\n"), std::string::npos);

    const std::string before = readFile(saved);
    std::filesystem::permissions(saved, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_read);
    {
        testing::FileSizeLimit fullDisk(100);
        EXPECT_EQ(runWith({"params", "save", saved.string()}), 1);
    }
    EXPECT_NE(err.str().find("was not saved: the file could not be written (File too large)"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(readFile(saved), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    // Saved through a symbolic link: the file it names is replaced, the
    // link stays, and so do the file's permissions.
    const auto link = dir / "link.params";
    std::filesystem::create_symlink(saved, link);
    ASSERT_TRUE(drive->setHolding(kLayout1.pulsePerRev, 1024));
    EXPECT_EQ(runWith({"params", "save", link.string()}), 0) << err.str();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(readFile(saved).find("pulses-per-rev 1024\n"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(saved).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

// A layout-1 drive whose gear code its model does not list: connected, the
// gear ratio unknown, and the values that need it refused with that reason.
TEST_F(CliParams, AnUnknownGearRatioRefusesTheValuesThatNeedIt) {
    sim::SimOptions o;
    o.idWord = 0x3285;  // the geared model, gear code 0
    drive = std::make_unique<sim::SimulatedDrive>(std::move(o));
    std::string error;
    ASSERT_TRUE(drive->start(&error)) << error;
    ASSERT_EQ(runWith({"identify"}), 0) << err.str();
    EXPECT_NE(out.str().find("Gear ratio  : unknown"), std::string::npos) << out.str();
    drive->clearTraffic();
    EXPECT_EQ(runWith({"params", "set", "jog-speed", "100"}), 1);
    EXPECT_NE(err.str().find("no value is accepted (the gear ratio is unknown); nothing written"),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(anyWrite(drive->traffic()));
    // Values without the gear go through.
    EXPECT_EQ(runWith({"params", "set", "jog-step", "120"}), 0) << err.str();
    const auto saved = dir / "unknown-gear.params";
    ASSERT_EQ(runWith({"params", "save", saved.string()}), 3) << err.str();
    EXPECT_NE(readFile(saved).find("gear-ratio unknown\n"), std::string::npos);
    ASSERT_EQ(runWith({"params", "load", saved.string()}), 0) << err.str();
}

}  // namespace
}  // namespace selvane::cli
