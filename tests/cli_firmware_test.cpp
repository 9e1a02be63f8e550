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
#include "cli/firmware_command.h"
#include "cli_capture.h"
#include "firmware/image_builder.h"
#include "sim/simulated_drive.h"
#include "test_files.h"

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
        // A header record with "VER=1.6" (13 bytes), three data records of 100
        // bytes (108 each) and the end record (8): 345 bytes, 5 records.
        image = write("image.bin", firmware::buildImage({300, 100, "1.6", 0x08000000, false}));
    }
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = folder_ / name;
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
    testing::TempFolder folder_;
};

TEST_F(CliFirmware, CheckCountsRecordsAndNamesEveryProblem) {
    EXPECT_EQ(runWith({"firmware", "check", image}), 0);
    EXPECT_EQ(out.str(),
              "file " + image + ": 345 bytes\nrecords 5\nbytes sent 345\nbytes skipped 0\n");

    // A record declaring 254 bytes, CR LF, and an end record cut short.
    // 'S', '3', a count of 254, 254 bytes, then the rest: built at its size
    // (growing it draws GCC 12's false array-bounds warning at -O3).
    Bytes bad(264, 0x11);
    bad[0] = 'S';
    bad[1] = '3';
    bad[2] = 254;
    const Bytes rest = {'\r', '\n', 'S', '7', 5, 1, 2};
    std::copy(rest.begin(), rest.end(), bad.begin() + 257);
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

TEST_F(CliFirmware, CheckRefusesAnImageTheUploadWouldNotSendWhole) {
    // The test image: S0 of 13 bytes at 0, S3 of 108 at 13, 121 and 229, S7
    // of 8 at 337.
    const Bytes good = firmware::buildImage({300, 100, "1.6", 0x08000000, false});
    const auto at = [&](std::size_t offset) { return good.begin() + static_cast<long>(offset); };
    const auto with = [&](std::initializer_list<std::pair<std::size_t, Bytes>> inserts) {
        Bytes result;
        std::size_t from = 0;
        for (const auto& [offset, bytes] : inserts) {
            result.insert(result.end(), at(from), at(offset));
            result.insert(result.end(), bytes.begin(), bytes.end());
            from = offset;
        }
        result.insert(result.end(), at(from), good.end());
        return result;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* problems;  // the problem lines, in order
    };
    const Case cases[] = {
        {"one stray LF after the first record", with({{13, {'\n'}}}),
         "problem: Stray bytes at byte 13 (0x0A 0x53): only CR LF may stand between records, "
         "the rest of the file would be read out of step\n"
         "problem: No end record (S7) up to the end of the file at byte 346: the drive would "
         "stay in its boot loader\n"},
        {"LF between records", with({{13, {'\n'}}, {121, {'\n'}}, {229, {'\n'}}, {337, {'\n'}}}),
         "problem: Stray bytes at byte 13 (0x0A 0x53): only CR LF may stand between records, "
         "the rest of the file would be read out of step\n"},
        {"no end record", Bytes(good.begin(), at(337)),
         "problem: No end record (S7) up to the end of the file at byte 337: the drive would "
         "stay in its boot loader\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("stray.bin", c.bytes);
        EXPECT_EQ(runWith({"firmware", "check", path}), 1);
        const std::string printed = out.str();
        const std::size_t first = printed.find("problem: ");
        ASSERT_NE(first, std::string::npos) << printed;
        EXPECT_EQ(printed.substr(first, std::string(c.problems).size()), c.problems) << printed;
        EXPECT_NE(err.str().find("the image cannot be sent"), std::string::npos) << err.str();
    }
    // CR LF after every record is what the format allows.
    const std::string crlf =
        write("crlf.bin", firmware::buildImage({300, 100, "1.6", 0x08000000, true}));
    EXPECT_EQ(runWith({"firmware", "check", crlf}), 0) << out.str() << err.str();
    EXPECT_EQ(out.str().find("problem"), std::string::npos) << out.str();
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
    sim::SimOptions notBack = stuck;
    notBack.bootFaults |= sim::bootFaultBit(sim::BootFault::NoRestart);
    sim::SimOptions late = stuck;  // every answer past the 251 ms time-out, at line speed
    late.bootFaults |= sim::bootFaultBit(sim::BootFault::Late);
    late.bootLateMs = 300;
    late.lineDelay = true;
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
        {"a boot loader that answers every record late",
         late,
         {},
         1,
         "the boot loader answered out of step",
         -2},  // at least the first record and its resend
        {"a drive that took the image but does not come back",
         notBack,
         {},
         exitNotBack,
         "Upload taken (5 of 5 records acknowledged), but the drive does not answer afterwards",
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startDrive(c.drive);
        std::vector<std::string> argv = {"--port", drive->portPath(), "firmware", "upload", image};
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(runWith(argv), c.exit);
        EXPECT_NE((out.str() + err.str()).find(c.said), std::string::npos)
            << out.str() << err.str();
        if (c.recordsReceived >= 0) {
            EXPECT_EQ(drive->bootRecordsReceived(), c.recordsReceived);
        } else {
            EXPECT_GE(drive->bootRecordsReceived(), -c.recordsReceived);
        }
        if (c.exit == 1) {
            EXPECT_EQ(out.str().find("100 %"), std::string::npos) << out.str();
        }
        if (c.exit != 0) {
            EXPECT_EQ(out.str().find("software version"), std::string::npos) << out.str();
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
    const Bytes good = firmware::buildImage({300, 100, "1.6", 0x08000000, false});
    // Each built at its size (GCC 12 sees false array bounds in a vector
    // grown or shrunk in place).
    const Bytes truncated(good.begin(), good.end() - 1);
    Bytes stray(good.size() + 1, '\n');  // an LF after the first record
    std::copy(good.begin(), good.begin() + 13, stray.begin());
    std::copy(good.begin() + 13, good.end(), stray.begin() + 14);
    const Bytes noEnd(good.begin(), good.end() - 8);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* said;
    };
    const Case cases[] = {
        {"cut short", truncated,
         "problem: Record at byte 337 runs past the end of the file\nnothing was sent\n"},
        {"a stray LF", stray, "problem: Stray bytes at byte 13 (0x0A 0x53)"},
        {"no end record", noEnd,
         "problem: No end record (S7) up to the end of the file at byte 337"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("bad.bin", c.bytes);
        EXPECT_EQ(runWith({"--port", drive->portPath(), "firmware", "upload", path, "--boot"}), 1);
        EXPECT_EQ(err.str().rfind(c.said, 0), 0u) << err.str();
        EXPECT_NE(err.str().find("nothing was sent\n"), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(drive->requestsAnswered() + drive->framesIgnored(), 0);
        EXPECT_FALSE(drive->inBootLoader());
    }
}

}  // namespace
}  // namespace selvane::cli
