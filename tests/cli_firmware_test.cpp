// selvane-cli firmware: its arguments, the image check, and uploads to the
// simulated drive with their exit codes and output.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/cli.h"
#include "cli_capture.h"
#include "firmware/image_builder.h"
#include "sim/simulated_drive.h"

namespace selvane::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

TEST(CliFirmwareArguments, WhatGoesWithWhat) {
    struct Case {
        std::vector<std::string> argv;
        const char* env;    // SELVANE_BOOT_CODE, or nullptr
        const char* error;  // a part of the message; nullptr: accepted
        const char* code;   // the code in force when accepted with --boot
    };
    const Case cases[] = {
        {{"firmware", "check", "a.bin"}, nullptr, nullptr, nullptr},  // no port needed
        {{"--port", "p", "firmware", "upload", "a.bin"}, nullptr, nullptr, nullptr},
        {{"--port", "p", "firmware", "upload", "a.bin", "--boot"}, nullptr, nullptr, "BOOT"},
        {{"--port", "p", "--boot", "firmware", "upload", "a.bin"}, "WXYZ", nullptr, "WXYZ"},
        {{"--port", "p", "firmware", "upload", "a.bin", "--boot", "--boot-code=ABCD"},
         "WXYZ",
         nullptr,
         "ABCD"},
        {{"--port", "p", "firmware", "upload", "a.bin", "--boot", "--boot-code", "abcd"},
         nullptr,
         "--boot-code: 'abcd' is not a boot-mode code",
         nullptr},
        {{"--port", "p", "firmware", "upload", "a.bin", "--boot"},
         "BOO",
         "SELVANE_BOOT_CODE: 'BOO' is not a boot-mode code",
         nullptr},
        {{"--port", "p", "firmware", "upload", "a.bin"}, "BOO", nullptr, nullptr},  // unused
        {{"--port", "p", "firmware", "upload", "a.bin", "--boot-code", "ABCD"},
         nullptr,
         "--boot-code goes with --boot",
         nullptr},
        {{"firmware", "check", "a.bin", "--boot"},
         nullptr,
         "apply to firmware upload only",
         nullptr},
        {{"--port", "p", "--boot", "read-input", "1", "1"},
         nullptr,
         "apply to firmware upload only",
         nullptr},
        {{"firmware", "upload", "a.bin"}, nullptr, "--port is required", nullptr},
        {{"firmware"}, nullptr, "firmware needs check or upload", nullptr},
        {{"firmware", "erase", "a.bin"}, nullptr, "firmware needs check or upload", nullptr},
        {{"firmware", "check"}, nullptr, "firmware check needs a FILE", nullptr},
        {{"firmware", "check", "a.bin", "b.bin"}, nullptr, "unexpected argument b.bin", nullptr},
        {{"--repeat", "2", "firmware", "check", "a.bin"}, nullptr, "--repeat", nullptr},
        {{"--boot=1", "firmware", "check", "a.bin"}, nullptr, "--boot takes no value", nullptr},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.argv) joined += a + " ";
        SCOPED_TRACE(joined);
        CliOptions o;
        if (c.env) o.bootCodeFromEnv = c.env;
        std::string error;
        const Parsed parsed = parseArguments(c.argv, o, error);
        if (c.error != nullptr) {
            EXPECT_EQ(parsed, Parsed::Error);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(parsed, Parsed::Run) << error;
        EXPECT_EQ(o.firmwareFile, "a.bin");
        if (c.code != nullptr) {
            EXPECT_EQ(o.bootCode.text(), c.code);
        }
    }
}

class CliFirmware : public ::testing::Test, protected testing::CliCapture {
protected:
    CliFirmware() {
        std::string pattern = (fs::temp_directory_path() / "cli-firmware-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
        // A header record with "VER=1.6" (13 bytes), three data records of 100
        // bytes (108 each) and the end record (8): 345 bytes, 5 records.
        image = write("image.bin", firmware::buildImage({300, 100, "1.6", 0x08000000, false}));
    }
    ~CliFirmware() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void startDrive(sim::SimOptions o) {
        drive = std::make_unique<sim::SimulatedDrive>(std::move(o));
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
    }
    int runWith(const std::vector<std::string>& argv, const std::atomic<bool>* stop = nullptr) {
        return runCli(argv, stop);
    }

    std::unique_ptr<sim::SimulatedDrive> drive;
    std::string image;

private:
    std::string dir_;
};

TEST_F(CliFirmware, CheckCountsRecordsAndNamesEveryProblem) {
    EXPECT_EQ(runWith({"firmware", "check", image}), 0);
    EXPECT_EQ(out.str(),
              "file " + image + ": 345 bytes\nrecords 5\nbytes sent 345\nbytes skipped 0\n");

    // A record declaring 254 bytes, CR LF, and an end record cut short.
    Bytes bad = {'S', '3', 254};
    bad.resize(257, 0x11);
    bad.insert(bad.end(), {'\r', '\n', 'S', '7', 5, 1, 2});
    const std::string badPath = write("bad.bin", bad);
    EXPECT_EQ(runWith({"firmware", "check", badPath}), 1);
    EXPECT_EQ(out.str(), "file " + badPath +
                             ": 264 bytes\nrecords 0\nbytes sent 0\nbytes skipped 2\n"
                             "problem: Record at byte 0 declares 254 bytes, at most 253\n"
                             "problem: Record at byte 259 runs past the end of the file\n");
    EXPECT_EQ(err.str(), "the image cannot be sent: 2 problems\n");

    EXPECT_EQ(runWith({"firmware", "check", image + ".missing"}), 1);
    EXPECT_NE(err.str().find("cannot read"), std::string::npos) << err.str();
}

TEST_F(CliFirmware, UploadWithTheBootRequestAndTheNewVersion) {
    startDrive({});  // version 0x0105, code BOOT, 9600 baud, even parity
    EXPECT_EQ(runWith({"--port", drive->portPath(), "firmware", "upload", image, "--boot"}), 0)
        << err.str();
    // Percentages at the end of each record: trunc(last byte * 100 / 345).
    EXPECT_EQ(out.str(),
              "boot request BOOT: answered\n"
              "0 %\n3 %\n34 %\n66 %\n97 %\n99 %\n100 %\n"
              "Upload complete: 5 of 5 records acknowledged\n"
              "software version 1.6\n");
    EXPECT_EQ(drive->bootRecordsAccepted(), 5);
    EXPECT_FALSE(drive->inBootLoader());
}

TEST_F(CliFirmware, UploadOutcomesAgainstTheBootLoader) {
    struct Case {
        const char* name;
        sim::SimOptions drive;
        std::vector<std::string> extra;  // after the FILE
        int exit;
        const char* said;  // a part of what was printed on stdout or stderr
        int recordsReceived;
    };
    sim::SimOptions stuck;
    stuck.bootFaults = sim::bootFaultBit(sim::BootFault::Stuck);
    sim::SimOptions rejecting = stuck;
    rejecting.bootFaults |= sim::bootFaultBit(sim::BootFault::Reject);
    sim::SimOptions ownCode;
    ownCode.bootCode = "ABCD";
    const Case cases[] = {
        {"a drive stuck in its boot loader, without a boot request",
         stuck,
         {},
         0,
         "software version 1.6",
         5},
        {"a rejecting boot loader",
         rejecting,
         {},
         1,
         "Upload failed at record 1 of 5: the boot loader refused it (0x300); "
         "0 of 5 records acknowledged",
         1},
        {"the drive's own code",
         ownCode,
         {"--boot", "--boot-code", "ABCD"},
         0,
         "boot request ABCD: answered",
         5},
        {"a code the drive does not take",
         ownCode,
         {"--boot"},
         1,
         "Upload failed at record 1 of 5: the boot loader did not answer",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startDrive(c.drive);
        std::vector<std::string> argv = {"--port", drive->portPath(), "firmware", "upload", image};
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(runWith(argv), c.exit);
        EXPECT_NE((out.str() + err.str()).find(c.said), std::string::npos)
            << out.str() << err.str();
        EXPECT_EQ(drive->bootRecordsReceived(), c.recordsReceived);
        if (c.exit != 0) {
            EXPECT_EQ(out.str().find("100 %"), std::string::npos) << out.str();
        }
    }
}

TEST_F(CliFirmware, CtrlCStopsAfterTheRecordUnderWay) {
    sim::SimOptions o;
    o.bootFaults = sim::bootFaultBit(sim::BootFault::Stuck);
    startDrive(o);
    std::atomic<bool> stop{false};
    std::thread interrupt([&] {
        const auto giveUp = std::chrono::steady_clock::now() + 5s;
        while (drive->bootRecordsAccepted() < 2 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        stop = true;
    });
    EXPECT_EQ(runWith({"--port", drive->portPath(), "firmware", "upload", image}, &stop),
              exitInterrupted);
    interrupt.join();
    const int accepted = drive->bootRecordsAccepted();
    EXPECT_GE(accepted, 2);
    EXPECT_LT(accepted, 5);
    EXPECT_EQ(drive->bootRecordsReceived(), accepted);  // nothing half-sent
    EXPECT_NE(err.str().find("Upload stopped: " + std::to_string(accepted) + " of 5 records"),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(drive->inBootLoader());
}

TEST_F(CliFirmware, ABadImageSendsNothingNotEvenTheBootRequest) {
    startDrive({});
    Bytes truncated = firmware::buildImage({300, 100, "1.6", 0x08000000, false});
    truncated.pop_back();
    const std::string path = write("truncated.bin", truncated);
    EXPECT_EQ(runWith({"--port", drive->portPath(), "firmware", "upload", path, "--boot"}), 1);
    EXPECT_EQ(err.str(),
              "problem: Record at byte 337 runs past the end of the file\nnothing was sent\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(drive->requestsAnswered() + drive->framesIgnored(), 0);
    EXPECT_FALSE(drive->inBootLoader());
}

}  // namespace
}  // namespace selvane::cli
