// The simulated boot loader on its own, and the upload against it.
#include <gtest/gtest.h>

#include "firmware/serial_upload_port.h"
#include "firmware/upload.h"
#include "firmware_fakes.h"
#include "modbus_side.h"
#include "serial/open_line.h"
#include "sim/boot_loader.h"

namespace selvane::sim {
namespace {

using selvane::testing::concat;
using selvane::testing::record;
using Bytes = std::vector<uint8_t>;

// A header record carrying "VER=1.6" (checksum byte 0x37, itself a digit),
// a data record and the end record.
const Bytes s0 = record('0', {0x00, 0x00, 'V', 'E', 'R', '=', '1', '.', '6', 0x37});
const Bytes s3 = record('3', {0x08, 0x00, 0x00, 0x00, 0x11, 0x22, 0x9F});
const Bytes s7 = record('7', {0x08, 0x00, 0x00, 0x00, 0xF2});

uint16_t faultsOf(std::initializer_list<BootFault> faults) {
    uint16_t mask = 0;
    for (const BootFault f : faults) mask = static_cast<uint16_t>(mask | bootFaultBit(f));
    return mask;
}

TEST(BootLoader, AnswersEachCompleteRecord) {
    struct Delivery {
        Bytes bytes;
        Bytes answer;
        bool quietBefore = false;  // the line was quiet long before these bytes
    };
    struct Case {
        const char* name;
        uint16_t faults;
        std::vector<Delivery> deliveries;
        bool finished;
        std::optional<uint16_t> version;
    };
    const Bytes half(s3.begin(), s3.begin() + 5);
    const Bytes rest(s3.begin() + 5, s3.end());
    const Case cases[] = {
        {"records", 0, {{s0, {'$'}}, {s3, {'$'}}, {s7, {'$'}}}, true, 0x0106},
        {"silent once",
         faultsOf({BootFault::SilentOnce}),
         {{s0, {}}, {s0, {'$'}}, {s3, {'$'}}, {s7, {'$'}}},
         true,
         0x0106},
        {"query",
         faultsOf({BootFault::Query}),
         {{s0, {'?', 'x'}}, {s3, {'?', 'x'}}, {s7, {'?', 'x'}}},
         true,
         0x0106},
        {"reject",
         faultsOf({BootFault::Reject}),
         {{s0, {'X'}}, {s3, {'X'}}, {s7, {'X'}}},
         false,
         std::nullopt},
        {"a record in pieces", 0, {{half, {}}, {rest, {'$'}}}, false, std::nullopt},
        {"noise before a record",
         0,
         {{concat({{'\r', '\n', 0x00, 'S', '9', 'S', 'S'}, s3}), {'$'}}},
         false,
         std::nullopt},
        {"a half record given up after a quiet line",
         0,
         {{half, {}}, {s3, {'$'}, true}},
         false,
         std::nullopt},
        {"an image without a version", 0, {{s3, {'$'}}, {s7, {'$'}}}, true, std::nullopt},
        {"nothing answered after the end record", 0, {{s7, {'$'}}, {s3, {}}}, true, std::nullopt},
        {"double: the first record answered twice",
         faultsOf({BootFault::Double}),
         {{s0, {'$', '$'}}, {s3, {'$'}}, {s7, {'$'}}},
         true,
         0x0106},
        {"reject-end: the end record refused and not taken",
         faultsOf({BootFault::RejectEnd}),
         {{s0, {'$'}}, {s3, {'$'}}, {s7, {'X'}}},
         false,
         0x0106},
        {"no-restart: the end record taken all the same",
         faultsOf({BootFault::NoRestart}),
         {{s0, {'$'}}, {s7, {'$'}}},
         true,
         0x0106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootLoader loader(c.faults);
        for (const Delivery& d : c.deliveries) {
            if (d.quietBefore) loader.lineQuiet();
            EXPECT_EQ(loader.receive(d.bytes), d.answer);
        }
        EXPECT_EQ(loader.finished(), c.finished);
        EXPECT_EQ(loader.newVersion(), c.version);
    }
}

TEST(BootLoader, TheLateFaultsHoldTheirAnswers) {
    struct Case {
        const char* name;
        uint16_t faults;
        std::vector<uint32_t> delays;  // for s0, s3, s7
    };
    const Case cases[] = {
        {"prompt", 0, {0, 0, 0}},
        {"late", faultsOf({BootFault::Late}), {260, 260, 260}},
        {"late once", faultsOf({BootFault::LateOnce}), {260, 0, 0}},
        {"late once after a lost record",
         faultsOf({BootFault::LateOnce, BootFault::SilentOnce}),
         {0, 260, 0, 0}},  // s0 lost, its resend late
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootLoader loader(c.faults, 260);
        const std::vector<Bytes> sent = c.delays.size() == 4 ? std::vector<Bytes>{s0, s0, s3, s7}
                                                             : std::vector<Bytes>{s0, s3, s7};
        std::vector<uint32_t> delays;
        for (const Bytes& r : sent) {
            (void)loader.receive(r);  // the answers are the first test's
            delays.push_back(loader.answerDelayMs());
        }
        EXPECT_EQ(delays, c.delays);
    }
}

TEST(BootLoader, VersionTextOfTheHeaderRecord) {
    struct Case {
        std::string text;  // between the address bytes and the checksum byte
        std::optional<uint16_t> version;
    };
    const Case cases[] = {
        {"VER=1.6", 0x0106},         {"VER=12.34", 0x0C22},   {"fw VER=2.0 x", 0x0200},
        {"VER=256.1", std::nullopt}, {"VER=1", std::nullopt}, {"VERSION", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        Bytes body{0x00, 0x00};
        body.insert(body.end(), c.text.begin(), c.text.end());
        body.push_back('7');  // a checksum byte that looks like a digit is no part of the text
        EXPECT_EQ(versionFromHeader(body), c.version) << c.text;
    }
}

TEST(BootLoader, FaultNames) {
    EXPECT_EQ(bootFaultByName("boot-silent-once"), BootFault::SilentOnce);
    EXPECT_EQ(bootFaultByName("boot-query"), BootFault::Query);
    EXPECT_EQ(bootFaultByName("boot-reject"), BootFault::Reject);
    EXPECT_EQ(bootFaultByName("boot-stuck"), BootFault::Stuck);
    EXPECT_EQ(bootFaultByName("boot-double"), BootFault::Double);
    EXPECT_EQ(bootFaultByName("boot-reject-end"), BootFault::RejectEnd);
    EXPECT_EQ(bootFaultByName("boot-no-restart"), BootFault::NoRestart);
    EXPECT_EQ(bootFaultByName("boot-late"), std::nullopt);  // it takes a value
    EXPECT_EQ(bootFaultByName("silent"), std::nullopt);
    EXPECT_EQ(bootFaultByName("boot"), std::nullopt);
}

// The upload through the port table to the boot loader, for each fault (the
// timing faults are tried on a line: firmware_hostile_test.cpp). The drive
// answers Modbus once its boot loader has taken the end record.
TEST(UploadToTheBootLoader, EachFault) {
    struct Case {
        const char* name;
        uint16_t faults;
        firmware::UploadOutcome outcome;
        std::size_t writes;
        bool finished;
        const char* said;  // the upload described; nullptr: not looked at
    };
    const Case cases[] = {
        {"no fault", 0, firmware::UploadOutcome::Ok, 3, true, nullptr},
        {"boot-silent-once", faultsOf({BootFault::SilentOnce}), firmware::UploadOutcome::Ok, 4,
         true, nullptr},
        {"boot-query", faultsOf({BootFault::Query}), firmware::UploadOutcome::Ok, 3, true, nullptr},
        {"boot-reject", faultsOf({BootFault::Reject}), firmware::UploadOutcome::Failed, 1, false,
         "Upload failed at record 1 of 3: the boot loader refused it (0x300); "
         "0 of 3 records acknowledged"},
        {"boot-double", faultsOf({BootFault::Double}), firmware::UploadOutcome::Failed, 1, false,
         "Upload failed at record 1 of 3: the boot loader answered out of step, late or twice to "
         "one record (0x400); 0 of 3 records acknowledged"},
        {"boot-reject-end", faultsOf({BootFault::RejectEnd}), firmware::UploadOutcome::Failed, 3,
         false,
         "Upload failed at record 3 of 3: the boot loader refused it (0x300); "
         "2 of 3 records acknowledged"},
        {"boot-no-restart", faultsOf({BootFault::NoRestart}), firmware::UploadOutcome::NotBack, 3,
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootLoader loader(c.faults);
        selvane::testing::ModbusSide drive;
        selvane::testing::ScriptedDriver driver;
        std::size_t records = 0;
        driver.onWrite = [&](std::span<const uint8_t> bytes) {
            if (selvane::testing::ModbusSide::isRecord(bytes)) {
                ++records;
                return loader.receive(bytes);
            }
            drive.answering =
                loader.finished() && (c.faults & faultsOf({BootFault::NoRestart})) == 0;
            return drive.answer(bytes);
        };
        serial::SerialLink link(driver);
        ASSERT_EQ(serial::openWithLine(link, "ttyFake0", 9600, serial::Parity::None), 0);
        std::vector<std::string> log;
        selvane::testing::RecordingView view(log);
        firmware::Uploader uploader(view, {}, [](uint32_t) {});
        firmware::SerialUploadPort port(link, {9600, serial::Parity::None}, 1);
        firmware::LoadedImage image;
        image.status = firmware::LoadedImage::Status::Ok;
        image.bytes = concat({s0, s3, s7});
        image.scan = firmware::scanImage(image.bytes);

        const firmware::UploadReport report = uploader.upload(image, port);
        EXPECT_EQ(report.outcome, c.outcome) << firmware::describeUpload(report);
        EXPECT_EQ(records, c.writes);
        EXPECT_EQ(loader.finished(), c.finished);
        if (c.finished) {
            EXPECT_EQ(loader.newVersion(), 0x0106);
        }
        if (c.said != nullptr) {
            EXPECT_EQ(firmware::describeUpload(report), c.said);
        }
    }
}

}  // namespace
}  // namespace selvane::sim
