// The upload against boot loaders that misbehave, at real line timing: the
// simulated drive holds each byte for its time at 9600 baud and answers a
// record only once it has crossed the line. None of these may end in
// success; an answer out of step must be named as such.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "deadline.h"
#include "firmware/image_builder.h"
#include "firmware/serial_upload_port.h"
#include "firmware/upload.h"
#include "firmware_fakes.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/boot_loader.h"
#include "sim/simulated_drive.h"

namespace selvane::firmware {
namespace {

using namespace std::chrono_literals;

// A header record with "VER=1.6", three data records of 100 bytes and the
// end record: 5 records, 345 bytes, 0.4 s on the line.
const std::vector<uint8_t> kImage = buildImage({300, 100, "1.6", 0x08000000, false});
constexpr std::size_t kRecords = 5;

LoadedImage loaded() {
    LoadedImage image;
    image.status = LoadedImage::Status::Ok;
    image.bytes = kImage;
    image.scan = scanImage(image.bytes);
    return image;
}

uint16_t faultsOf(std::initializer_list<sim::BootFault> faults) {
    uint16_t mask = 0;
    for (const sim::BootFault f : faults) mask = static_cast<uint16_t>(mask | sim::bootFaultBit(f));
    return mask;
}

TEST(HostileBootLoader, NoneEndsInSuccess) {
    ASSERT_EQ(loaded().scan.records.size(), kRecords);
    // The handshake read gives up 251 ms after it began. An answer 300 ms
    // after its record is late beyond doubt; one at 260 ms, as first seen,
    // is late only while the read began in time (a busy machine may start it
    // ten milliseconds late and take the answer for a prompt one, rightly:
    // the next record's answer is then the late one).
    struct Case {
        const char* name;
        uint16_t faults;
        uint32_t lateMs;
        int unplugAfter;
        UploadOutcome outcome;
        int32_t result;               // 0: any failure code
        std::size_t minWrites;        // record writes, resends included
        std::size_t maxAcknowledged;  // records the upload may count as taken
        std::string_view resultText;  // what the page shows at the end
    };
    const Case cases[] = {
        // Each late answer is taken for the resend's, and the resend's own
        // comes while the line must be quiet.
        {"always later than the time-out", faultsOf({sim::BootFault::Late}), 300, 0,
         UploadOutcome::Failed, answeredOutOfStep, 2, 1, resultError},
        {"the case first seen: 260 ms late, and the end record refused",
         faultsOf({sim::BootFault::Late, sim::BootFault::RejectEnd}), 260, 0, UploadOutcome::Failed,
         answeredOutOfStep, 2, kRecords - 1, resultError},
        {"late once", faultsOf({sim::BootFault::LateOnce}), 400, 0, UploadOutcome::Failed,
         answeredOutOfStep, 2, 0, resultError},
        {"later than the resend's time-out too", faultsOf({sim::BootFault::Late}), 700, 0,
         UploadOutcome::Failed, serial::err::handshakeTimeout, 2, 0, resultError},
        {"two answers to one record", faultsOf({sim::BootFault::Double}), 0, 0,
         UploadOutcome::Failed, answeredOutOfStep, 1, kRecords - 1, resultError},
        {"a wrong character", faultsOf({sim::BootFault::Reject}), 0, 0, UploadOutcome::Failed,
         serial::err::handshakeWrongByte, 1, 0, resultError},
        {"the end record refused", faultsOf({sim::BootFault::RejectEnd}), 0, 0,
         UploadOutcome::Failed, serial::err::handshakeWrongByte, kRecords, kRecords - 1,
         resultError},
        {"the line dropped midway", 0, 0, 2, UploadOutcome::Failed, 0, 2, 2, resultError},
        {"every record taken, the new firmware does not start",
         faultsOf({sim::BootFault::NoRestart}), 0, 0, UploadOutcome::NotBack, 0, kRecords, kRecords,
         resultNotBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::Deadline deadline(30s, c.name);
        sim::SimOptions o;  // 9600 baud, even parity, node 1
        o.lineDelay = true;
        o.bootFaults = static_cast<uint16_t>(c.faults | sim::bootFaultBit(sim::BootFault::Stuck));
        o.bootLateMs = c.lateMs;
        o.bootUnplugAfter = c.unplugAfter;
        o.replugMs = 60000;  // the line stays away for the rest of the upload
        sim::SimulatedDrive drive(o);
        std::string error;
        ASSERT_TRUE(drive.start(&error)) << error;
        serial::PosixPortDriver driver;
        serial::SerialLink link(driver);
        ASSERT_EQ(serial::openWithLine(link, drive.portPath(), 9600, serial::Parity::Even), 0);

        std::vector<std::string> log;
        testing::RecordingView view(log);
        Uploader uploader(view, UploadTiming{0, 0, 0}, [](uint32_t) {});
        SerialUploadPort port(link, {9600, serial::Parity::Even}, 1);
        const UploadReport report = uploader.upload(loaded(), port);
        const std::string said = describeUpload(report);

        EXPECT_EQ(report.outcome, c.outcome) << said;
        if (c.result != 0) {
            EXPECT_EQ(report.result, c.result) << said;
        } else if (c.outcome == UploadOutcome::Failed) {
            EXPECT_NE(report.result, 0) << said;
        }
        EXPECT_GE(report.writes, c.minWrites) << said;
        EXPECT_LE(report.acknowledged, c.maxAcknowledged) << said;
        if (c.result == answeredOutOfStep) {
            EXPECT_NE(said.find("the boot loader answered out of step"), std::string::npos) << said;
        }
        EXPECT_EQ(std::count(view.texts.begin(), view.texts.end(), std::string(resultOk)), 0);
        EXPECT_EQ(view.texts.empty() ? std::string("(no text)") : view.texts.back(), c.resultText);
        EXPECT_EQ(std::count(log.begin(), log.end(), "connection page"), 0);
        // The boot loader took no more than the upload counted.
        EXPECT_GE(drive.bootRecordsAccepted(), static_cast<int>(report.acknowledged));
    }
}

}  // namespace
}  // namespace selvane::firmware
