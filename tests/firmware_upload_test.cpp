// The upload loop: the order of its steps, the handshake outcomes through the
// real port table, the single resend, the quiet line after each answer, the
// progress values, the line switched and restored, and that "OK " means every
// record was acknowledged and the drive answers again.
#include <gtest/gtest.h>

#include <deque>

#include "firmware/serial_upload_port.h"
#include "firmware/upload.h"
#include "firmware_fakes.h"
#include "modbus_side.h"
#include "serial/open_line.h"

namespace selvane::firmware {
namespace {

using testing::concat;
using testing::record;
using testing::RecordingView;
using testing::ScriptedDriver;

const std::vector<uint8_t> s0 = record('0', {0x00, 0x00, 0xAA});                    // 6 bytes
const std::vector<uint8_t> s3 = record('3', {0x08, 0x00, 0x00, 0x00, 0x11, 0x22});  // 9 bytes
const std::vector<uint8_t> s7 = record('7', {0x08, 0x00, 0x00, 0x00, 0xF2});        // 8 bytes

// The last text the page showed; the test goes on when there is none.
std::string lastText(const RecordingView& view) {
    return view.texts.empty() ? "(no text)" : view.texts.back();
}

LoadedImage loaded(std::vector<uint8_t> bytes) {
    LoadedImage image;
    image.status = LoadedImage::Status::Ok;
    image.bytes = std::move(bytes);
    image.scan = scanImage(image.bytes);
    return image;
}

// An upload port that writes its calls into the shared log and answers from
// a script (0 once the script is used up; a drive of version 1.6 afterwards).
// The looks at the quiet line that follow one another with only event
// processing between them are one entry, "quiet" and their milliseconds.
class LoggingPort : public UploadPort {
public:
    explicit LoggingPort(std::vector<std::string>& log) : log_(log) {}
    std::deque<int32_t> handshakes;
    std::deque<int32_t> quiets;
    std::deque<DriveAnswer> drives;
    std::vector<std::vector<uint8_t>> written;
    int eventsWhileQuiet = 0;

    void useBootLoaderLine() override { log_.push_back("boot line"); }
    void restoreLine() override { log_.push_back("restore line"); }
    Result writeRaw(std::span<const uint8_t> bytes) override {
        written.emplace_back(bytes.begin(), bytes.end());
        log_.push_back("write " + std::to_string(bytes.size()));
        return 0;
    }
    Result readHandshake() override {
        log_.push_back("read");
        if (handshakes.empty()) return 0;
        const int32_t r = handshakes.front();
        handshakes.pop_front();
        return r;
    }
    Result lineQuiet(uint32_t ms) override {
        const std::size_t n = log_.size();
        if (n >= 2 && log_[n - 1] == "events" && log_[n - 2].rfind("quiet ", 0) == 0) {
            log_.pop_back();
            ++eventsWhileQuiet;
            ms += static_cast<uint32_t>(std::stoul(log_.back().substr(6)));
            log_.pop_back();
        }
        log_.push_back("quiet " + std::to_string(ms));
        if (quiets.empty()) return 0;
        const int32_t r = quiets.front();
        quiets.pop_front();
        return r;
    }
    DriveAnswer driveAnswers() override {
        log_.push_back("drive?");
        if (drives.empty()) return {true, "1.6", 0, {}};
        const DriveAnswer r = drives.front();
        drives.pop_front();
        return r;
    }

private:
    std::vector<std::string>& log_;
};

class UploadTest : public ::testing::Test {
protected:
    std::vector<std::string> log;
    LoggingPort port{log};
    RecordingView view{log};
    Uploader uploader{view, UploadTiming{},
                      [this](uint32_t ms) { log.push_back("sleep " + std::to_string(ms)); }};
};

TEST_F(UploadTest, ThreeAcknowledgedRecordsEndOnTheConnectionPage) {
    const UploadReport report = uploader.upload(loaded(concat({s0, s3, s7})), port);
    EXPECT_EQ(report.outcome, UploadOutcome::Ok);
    EXPECT_EQ(report.acknowledged, 3u);
    EXPECT_EQ(report.drive.softwareVersion, "1.6");
    EXPECT_EQ(port.written, (std::vector<std::vector<uint8_t>>{s0, s3, s7}));
    // Progress of 23 bytes: records end at 5, 14 and 22 -> 21.7, 60.9, 95.7.
    // After each answer the line stays quiet for 3 ms (more than two
    // characters of 1.15 ms); after the end record for as long as an answer
    // to it could still come: two read time-outs, 2 x 251 ms, its own time on
    // the line, 8 x 11 bits at 9600 baud = 9.2 ms rounded up to 10, and 10 ms
    // to spare: 522 ms, with the interface's events processed meanwhile.
    // clang-format off
    const std::vector<std::string> expected{
        "boot line", "text ", "progress 0", "locked",
        "write 6", "read", "events", "quiet 3", "progress 21", "text 21 %",
        "write 9", "read", "events", "quiet 3", "progress 60", "text 60 %",
        "write 8", "read", "events", "quiet 522", "progress 95", "text 95 %",
        "progress 100", "text 100 %", "events", "sleep 1000",
        "restore line", "drive?", "unlocked",
        "text          OK ", "events", "sleep 4000", "connection page"};
    // clang-format on
    EXPECT_EQ(log, expected);
    EXPECT_GT(port.eventsWhileQuiet, 0);
}

TEST_F(UploadTest, AByteOnTheQuietLineStopsTheUploadAtTheRecordItFollows) {
    // The second record's answer is followed by another byte.
    port.quiets = {0, answeredOutOfStep};
    const UploadReport report = uploader.upload(loaded(concat({s0, s3, s7})), port);
    EXPECT_EQ(report.outcome, UploadOutcome::Failed);
    EXPECT_EQ(report.result, answeredOutOfStep);
    EXPECT_EQ(report.acknowledged, 1u);
    EXPECT_EQ(report.failedRecord, 1u);
    EXPECT_EQ(port.written, (std::vector<std::vector<uint8_t>>{s0, s3}));
    EXPECT_EQ(lastText(view), resultError);
    EXPECT_EQ(std::count(log.begin(), log.end(), "drive?"), 0);
    EXPECT_EQ(describeUpload(report),
              "Upload failed at record 2 of 3: the boot loader answered out of step, late or "
              "twice to one record (0x400); 1 of 3 records acknowledged");
}

TEST_F(UploadTest, AfterAResendTheLineStaysQuietAsLongAsALateAnswerCouldCome) {
    port.handshakes = {0, serial::err::handshakeTimeout, 0};
    const UploadReport report = uploader.upload(loaded(concat({s0, s3, s7})), port);
    EXPECT_EQ(report.outcome, UploadOutcome::Ok);
    EXPECT_EQ(report.resends, 1u);
    // The 9-byte record: 2 x 251 ms, 9 x 11 bits at 9600 baud = 10.3 ms
    // rounded up to 11, 10 ms to spare.
    const std::vector<std::string> s3Exchange = {"write 9", "read",   "events",   "write 9",
                                                 "read",    "events", "quiet 523"};
    EXPECT_NE(std::search(log.begin(), log.end(), s3Exchange.begin(), s3Exchange.end()), log.end());
}

TEST_F(UploadTest, ADriveThatDoesNotAnswerAfterwardsIsNoSuccess) {
    const DriveAnswer silent{false, {}, 0x200C000, "no reply"};
    port.drives = {silent, silent, silent};
    const UploadReport report = uploader.upload(loaded(concat({s0, s3, s7})), port);
    EXPECT_EQ(report.outcome, UploadOutcome::NotBack);
    EXPECT_EQ(report.acknowledged, 3u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "drive?"), 3);
    EXPECT_EQ(lastText(view), resultNotBack);
    EXPECT_EQ(std::count(view.texts.begin(), view.texts.end(), std::string(resultOk)), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "connection page"), 0);
    EXPECT_EQ(describeUpload(report),
              "Upload taken (3 of 3 records acknowledged), but the drive does not answer "
              "afterwards: no reply (result 0x200C000)");

    // One that answers at the second attempt is back.
    log.clear();
    port.drives = {silent, {true, "1.7", 0, {}}};
    const UploadReport second = uploader.upload(loaded(concat({s0, s3, s7})), port);
    EXPECT_EQ(second.outcome, UploadOutcome::Ok);
    EXPECT_EQ(second.drive.softwareVersion, "1.7");
    EXPECT_EQ(std::count(log.begin(), log.end(), "drive?"), 2);
}

TEST_F(UploadTest, ProgressFollowsTheLastByteOfEachRecord) {
    // Four records of 250 bytes: they end at 249, 499, 749 and 999 of 1000.
    std::vector<uint8_t> image;
    for (int i = 0; i < 4; ++i) {
        const auto r = record(i < 3 ? '3' : '7', std::vector<uint8_t>(247, 0x11));
        image.insert(image.end(), r.begin(), r.end());
    }
    ASSERT_EQ(image.size(), 1000u);
    EXPECT_EQ(uploader.upload(loaded(image), port).outcome, UploadOutcome::Ok);
    EXPECT_EQ(view.progress, (std::vector<int>{0, 24, 49, 74, 99, 100}));
    // The result line reads each percentage with its sign.
    const std::vector<std::string> percentages(view.texts.begin() + 1, view.texts.begin() + 6);
    EXPECT_EQ(percentages, (std::vector<std::string>{"24 %", "49 %", "74 %", "99 %", "100 %"}));
}

TEST(ProgressPercent, TruncatesPosTimesTheDoubleFactor) {
    struct Case {
        std::size_t pos, size;
        int percent;
    };
    const Case cases[] = {
        {499, 1000, 49},
        {999, 1000, 99},
        {0, 7, 0},
        {99999, 100000, 99},
        // 100.0 / 194 rounds down, so 97 times it is 49.999999999999993.
        {97, 194, 49},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressPercent(c.pos, c.size), c.percent) << c.pos << " of " << c.size;
}

TEST_F(UploadTest, NothingSentMeansNoOk) {
    struct Case {
        const char* name;
        std::function<UploadReport()> run;
        UploadOutcome outcome;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"file that cannot be opened",
         [&] { return uploader.uploadFile("/nonexistent/selvane/image.bin", port); },
         UploadOutcome::NoFile,
         {std::string(resultSelectFile), std::string(resultNoFile)}},
        {"empty image",
         [&] { return uploader.upload(loaded({}), port); },
         UploadOutcome::Rejected,
         {"No firmware record in the file"}},
        {"record too long",
         [&] {
             return uploader.upload(loaded(concat({s0, record('3', std::vector<uint8_t>(254))})),
                                    port);
         },
         UploadOutcome::Rejected,
         {"Record at byte 6 declares 254 bytes, at most 253"}},
        {"no end record",
         [&] {
             return uploader.upload(loaded(concat({s0, s3})), port);
         },
         UploadOutcome::Rejected,
         {"No end record (S7) up to the end of the file at byte 15: the drive would stay in its "
          "boot loader"}},
        {"a stray LF after the first record",
         [&] {
             return uploader.upload(loaded(concat({s0, {'\n'}, s3, s7})), port);
         },
         UploadOutcome::Rejected,
         {"Stray bytes at byte 6 (0x0A 0x53): only CR LF may stand between records, the rest "
          "of the file would be read out of step"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        view.texts.clear();
        port.written.clear();
        const UploadReport report = c.run();
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_TRUE(port.written.empty());
        EXPECT_EQ(view.texts, c.texts);
        // The line is not touched either.
        EXPECT_EQ(std::count(log.begin(), log.end(), "boot line"), 0);
        EXPECT_EQ(std::count(log.begin(), log.end(), "connection page"), 0);
    }
}

TEST_F(UploadTest, StopAskedDuringAnUploadEndsItAfterTheCurrentRecord) {
    view.duringEvents = [&] { uploader.requestStop(); };
    const UploadReport report = uploader.upload(loaded(concat({s0, s3, s7})), port);
    EXPECT_EQ(report.outcome, UploadOutcome::Stopped);
    EXPECT_EQ(port.written, (std::vector<std::vector<uint8_t>>{s0}));
    EXPECT_EQ(lastText(view), resultError);
    EXPECT_EQ(std::count(view.texts.begin(), view.texts.end(), std::string(resultOk)), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "restore line"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "unlocked"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "connection page"), 0);
}

TEST_F(UploadTest, ASecondPressDuringTheUploadDoesNothing) {
    const LoadedImage image = loaded(concat({s0, s3, s7}));
    std::vector<UploadOutcome> nested;
    view.duringEvents = [&] {
        nested.push_back(uploader.upload(image, port).outcome);
        nested.push_back(uploader.uploadFile("/nonexistent", port).outcome);
    };
    EXPECT_EQ(uploader.upload(image, port).outcome, UploadOutcome::Ok);
    EXPECT_EQ(port.written.size(), 3u);
    ASSERT_FALSE(nested.empty());
    for (const UploadOutcome o : nested) EXPECT_EQ(o, UploadOutcome::Busy);
    EXPECT_FALSE(uploader.running());
}

// The handshake outcomes through the port table: the boot loader's bytes,
// readHandshake's codes and what the upload does with them. The drive behind
// the boot loader answers Modbus afterwards, unless the case says otherwise.
TEST(UploadThroughThePortTable, HandshakeOutcomes) {
    using Answers = std::vector<std::vector<uint8_t>>;  // the boot loader's answer to each write
    struct Case {
        const char* name;
        Answers answers;
        UploadOutcome outcome;
        int32_t result;
        std::size_t writes, resends, acknowledged;
        bool readFails = false, writeFails = false, staleDollar = false, linkHeld = false,
             driveSilent = false;
    };
    const Case cases[] = {
        {"$ to each record", {{'$'}, {'$'}, {'$'}}, UploadOutcome::Ok, 0, 3, 0, 3},
        {"? and any byte", {{'?', 0xFF}, {'?', '$'}, {'?', 'X'}}, UploadOutcome::Ok, 0, 3, 0, 3},
        {"silence, then $ to the resend", {{}, {'$'}, {'$'}, {'$'}}, UploadOutcome::Ok, 0, 4, 1, 3},
        {"silence twice", {{}, {}}, UploadOutcome::Failed, serial::err::handshakeTimeout, 2, 1, 0},
        {"silence, then X",
         {{}, {'X'}},
         UploadOutcome::Failed,
         serial::err::handshakeWrongByte,
         2,
         1,
         0},
        {"any other byte",
         {{'$'}, {'A'}},
         UploadOutcome::Failed,
         serial::err::handshakeWrongByte,
         2,
         0,
         1},
        {"the read fails",
         {{'$'}},
         UploadOutcome::Failed,
         serial::err::handshakeReadFailed,
         1,
         0,
         0,
         true},
        // 0x1000000 plus the successful receive-queue purge.
        {"the write fails", {}, UploadOutcome::Failed, 0x1000001, 0, 0, 0, false, true},
        // A '$' already waiting before the record went out is not its answer.
        {"a stale byte",
         {{'X'}},
         UploadOutcome::Failed,
         serial::err::handshakeWrongByte,
         1,
         0,
         0,
         false,
         false,
         true},
        {"the link held elsewhere",
         {},
         UploadOutcome::Failed,
         serial::err::writeRaw,
         0,
         0,
         0,
         false,
         false,
         false,
         true},
        {"two answers to one record",
         {{'$', '$'}},
         UploadOutcome::Failed,
         answeredOutOfStep,
         1,
         0,
         0},
        // The first copy's answer came late, with the resend's.
        {"silence, then two answers",
         {{}, {'$', '$'}},
         UploadOutcome::Failed,
         answeredOutOfStep,
         2,
         1,
         0},
        {"the end record answered twice",
         {{'$'}, {'$'}, {'$', '$'}},
         UploadOutcome::Failed,
         answeredOutOfStep,
         3,
         0,
         2},
        {"every record taken, the drive silent afterwards",
         {{'$'}, {'$'}, {'$'}},
         UploadOutcome::NotBack,
         0,
         3,
         0,
         3,
         false,
         false,
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDriver driver;
        serial::SerialLink link(driver);
        ASSERT_EQ(serial::openWithLine(link, "ttyFake0", 19200, serial::Parity::Odd), 0);
        testing::ModbusSide drive;
        drive.answering = !c.driveSilent;
        std::size_t next = 0;
        std::size_t records = 0;
        driver.onWrite = [&](std::span<const uint8_t> bytes) {
            if (!testing::ModbusSide::isRecord(bytes)) return drive.answer(bytes);
            ++records;
            return next < c.answers.size() ? c.answers[next++] : std::vector<uint8_t>{};
        };
        driver.readFails = c.readFails;
        driver.writeFails = c.writeFails;
        if (c.staleDollar) driver.incoming.push_back('$');
        serial::LinkGuard other;
        if (c.linkHeld) other = link.flags().acquire();

        std::vector<std::string> log;
        RecordingView view(log);
        Uploader uploader(view, UploadTiming{}, [](uint32_t) {});
        SerialUploadPort port(link, LineChoice{19200, serial::Parity::Odd}, 1);
        const UploadReport report = uploader.upload(loaded(concat({s0, s3, s7})), port);

        EXPECT_EQ(report.outcome, c.outcome) << describeUpload(report);
        EXPECT_EQ(report.result, c.result);
        EXPECT_EQ(records, c.writes);
        EXPECT_EQ(report.resends, c.resends);
        EXPECT_EQ(report.acknowledged, c.acknowledged);
        // A resend is the same record again, sent once.
        if (c.resends == 1) {
            ASSERT_GE(driver.written.size(), 2u);
            EXPECT_EQ(driver.written[1], driver.written[0]);
        }
        for (std::size_t i = 0; i < records && i < driver.lineAtWrite.size(); ++i) {
            EXPECT_EQ(driver.lineAtWrite[i].baudRate, 9600u);
            EXPECT_EQ(driver.lineAtWrite[i].parity, serial::Parity::Even);
        }
        EXPECT_EQ(driver.line.baudRate, 19200u);  // the connection's line again
        EXPECT_EQ(driver.line.parity, serial::Parity::Odd);
        const std::string_view shown = c.outcome == UploadOutcome::Ok        ? resultOk
                                       : c.outcome == UploadOutcome::NotBack ? resultNotBack
                                                                             : resultError;
        EXPECT_EQ(lastText(view), shown);
        // The drive is asked only when every record was taken, at the connection's line.
        const bool asked = driver.written.size() > records;
        EXPECT_EQ(asked, c.acknowledged == 3u);
        for (std::size_t i = records; i < driver.lineAtWrite.size(); ++i)
            EXPECT_EQ(driver.lineAtWrite[i].baudRate, 19200u);
        other.release();
        EXPECT_EQ(link.flags().linkBusy.load(), 0);
    }
}

TEST(LineTime, StartDataParityAndStopBitsOfEachByte) {
    serial::LineSettings line;
    line.baudRate = 9600;
    line.parity = serial::Parity::Even;
    EXPECT_EQ(lineTimeMs(256, line), 294u);  // 2816 bits: 293.3 ms
    line.parity = serial::Parity::None;
    EXPECT_EQ(lineTimeMs(256, line), 267u);  // 2560 bits: 266.7 ms
    line.baudRate = 19200;
    line.stopBits = 2;
    EXPECT_EQ(lineTimeMs(192, line), 110u);  // 2112 bits: exactly 110 ms
}

}  // namespace
}  // namespace selvane::firmware
