// selvane-cli scan against a simulated line holding several drives: the ones
// at the line setting scanned are found, each once, as present, doubtful or
// absent by how they answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_capture.h"
#include "sim/simulated_drive.h"
#include "test_files.h"

namespace selvane::cli {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class CliScan : public ::testing::Test, protected testing::CliCapture {
protected:
    // Drives at 1, 3 and 7 on the line's 9600 baud even parity; one at 9 that
    // talks only at 19200; one at 5 that refuses everything (exception 4);
    // one at 6 whose replies fail their CRC.
    void SetUp() override {
        sim::SimOptions o;
        o.node = 1;
        const auto at = [](uint8_t node, std::optional<uint32_t> baud, uint16_t faults) {
            sim::OtherDrive d;
            d.node = node;
            d.baud = baud;
            d.faults = faults;
            return d;
        };
        o.otherDrives = {at(3, std::nullopt, 0), at(7, std::nullopt, 0), at(9, 19200, 0),
                         at(5, std::nullopt, sim::faultBit(sim::Fault::Exception)),
                         at(6, std::nullopt, sim::faultBit(sim::Fault::BadCrcLow))};
        drive = std::make_unique<sim::SimulatedDrive>(o, sim::DriveTime::Real);
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
    }
    int scan(std::vector<std::string> words) {
        words.insert(words.begin(), {"--port", drive->portPath(), "scan"});
        return runCli(words);
    }
    std::unique_ptr<sim::SimulatedDrive> drive;
};

TEST_F(CliScan, FindsEachDriveAtItsLineAndSaysHowTheOthersAnswered) {
    EXPECT_EQ(scan({"--nodes", "1-10"}), 0) << err.str();
    const std::vector<std::string> found = lines(out.str());
    const std::vector<std::string> expected = {
        "node 1, 9600 baud even parity: MOD-B, software 1.5",
        "node 3, 9600 baud even parity: MOD-B, software 1.5",
        // The Modbus name of exception 4, then our words on it.
        "node 5, 9600 baud even parity: present, exception 4 (server device failure",
        "node 6, 9600 baud even parity: doubtful, the reply's CRC is wrong",
        "node 7, 9600 baud even parity: MOD-B, software 1.5",
    };
    ASSERT_EQ(found.size(), expected.size()) << out.str();
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i].rfind(expected[i], 0), 0u) << found[i];
    EXPECT_NE(err.str().find("scan: 4 drives found"), std::string::npos) << err.str();

    // Both speeds, as CSV: the drive at 19200 too.
    EXPECT_EQ(scan({"--nodes", "7,9", "--baud", "all", "--csv"}), 0) << err.str();
    EXPECT_EQ(lines(out.str()), (std::vector<std::string>{
                                    "node,baud,parity,presence,model,software_version,detail",
                                    "7,9600,even,present,MOD-B,1.5,",
                                    "9,19200,even,present,MOD-B,1.5,",
                                }));
}

TEST_F(CliScan, NoDriveFoundIsAFailure) {
    EXPECT_EQ(scan({"--nodes", "20-22"}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("scan: 0 drives found"), std::string::npos) << err.str();
}

// --node as a list: each drive's outcome on its own line, the worst exit
// status; params save names a file per drive; a motion command refuses it.
TEST_F(CliScan, SeveralDrivesDriveByDrive) {
    EXPECT_EQ(runCli({"--port", drive->portPath(), "--node", "1-3", "status"}), 1);
    const std::vector<std::string> said = lines(out.str());
    ASSERT_EQ(said.size(), 2u) << out.str();
    EXPECT_EQ(said[0].rfind("node 1: position 0; speed 0; current 150;", 0), 0u) << said[0];
    EXPECT_EQ(said[1].rfind("node 3: position 0; speed 0; current 150;", 0), 0u) << said[1];
    EXPECT_EQ(err.str().rfind("node 2: identification failed: ", 0), 0u) << err.str();
    EXPECT_EQ(lines(err.str()).size(), 1u) << err.str();

    // Each drive on its own line, in the order given.
    EXPECT_EQ(runCli({"--port", drive->portPath(), "--node", "3,1", "identify"}), 0) << err.str();
    const std::vector<std::string> identified = lines(out.str());
    ASSERT_EQ(identified.size(), 2u) << out.str();
    EXPECT_EQ(identified[0].rfind("node 3: Model : MOD-B; ", 0), 0u) << identified[0];
    EXPECT_NE(identified[0].find("SW Version: 1.5"), std::string::npos) << identified[0];
    EXPECT_EQ(identified[1].rfind("node 1: Model : MOD-B; ", 0), 0u) << identified[1];

    testing::TempFolder dir;
    const std::string file = dir / "setup.params";
    EXPECT_EQ(runCli({"--port", drive->portPath(), "--node", "3,1", "params", "save", file}), 0)
        << err.str();
    EXPECT_EQ(lines(out.str()),
              (std::vector<std::string>{"node 3: saved " + dir / "setup-node3-MOD-B.params",
                                        "node 1: saved " + dir / "setup-node1-MOD-B.params"}));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "setup-node3-MOD-B.params"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "setup-node1-MOD-B.params"));
    // A drive saved with a warning (exit 3: pulses per revolution beyond the
    // model's 1..1024) does not hide one that could not be saved at all.
    ASSERT_TRUE(drive->setHolding(0, 4096));
    EXPECT_EQ(runCli({"--port", drive->portPath(), "--node", "1,2", "params", "save", file}), 1)
        << err.str();

    CliOptions o;
    std::string error;
    EXPECT_EQ(parseArguments({"--port", "p", "--node", "1,3", "move", "100"}, o, error),
              Parsed::Error);
    EXPECT_EQ(error, "a list of nodes applies to identify, status and params save only");
}

TEST(CliScanArguments, ListsAndLinesAreChecked) {
    const char* const wrong[][2] = {
        {"--nodes", "0-3"}, {"--nodes", "5-2"}, {"--nodes", "1,,3"},
        {"--nodes", "248"}, {"--baud", "4800"}, {"--parity", "mark"},
    };
    for (const auto& w : wrong) {
        CliOptions o;
        std::string error;
        EXPECT_EQ(parseArguments({"--port", "p", "scan", w[0], w[1]}, o, error), Parsed::Error)
            << w[0] << ' ' << w[1];
        EXPECT_FALSE(error.empty());
    }
    CliOptions o;
    std::string error;
    ASSERT_EQ(
        parseArguments({"--port", "p", "--baud", "19200", "scan", "--nodes", "3,1-2,3"}, o, error),
        Parsed::Run)
        << error;
    EXPECT_EQ(o.scanNodes, (std::vector<uint8_t>{3, 1, 2}));
    EXPECT_EQ(o.scanBauds, std::vector<uint32_t>{19200});
}

}  // namespace
}  // namespace selvane::cli
