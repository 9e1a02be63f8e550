// selvane-cli params against the simulated drive on a pseudo-terminal: a
// setup saved and loaded back into a drive that holds other values, backups
// that must be refused with nothing written, a dry run, a value outside its
// range. Register addresses are those of the drive's two layouts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_capture.h"
#include "sim/simulated_drive.h"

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
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("selvane-cli-params-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A drive whose setup every model's entry rules accept: 1024 pulses per
    // revolution, delta spaces of 500000, speeds within 1..1066.
    void startDrive(const Layout& l) {
        sim::SimOptions o;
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
    std::filesystem::path dir;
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
    EXPECT_NE(err.str().find("kp-position: the drive marks the value 0 invalid"), std::string::npos)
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

    // Inside the entry rules (0..1000) but below what the drive takes (its
    // position loop needs a gain): the drive marks it invalid, and so do we.
    EXPECT_EQ(runWith({"params", "set", "kp-position", "0"}), 1);
    EXPECT_NE(err.str().find("marks kp-position invalid"), std::string::npos) << err.str();

    // Absent from layout 1: not printed by show, refused by set.
    ASSERT_EQ(runWith({"params", "show", "advanced"}), 0) << err.str();
    EXPECT_EQ(out.str().find("max-current"), std::string::npos) << out.str();
    EXPECT_EQ(runWith({"params", "set", "max-current", "100"}), 1);
}

}  // namespace
}  // namespace selvane::cli
