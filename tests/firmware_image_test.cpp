// The image scan as the upload walks the file, the image file reader, the
// image generator and the boot-mode code.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "firmware/boot_code.h"
#include "firmware/boot_request.h"
#include "firmware/image.h"
#include "firmware/image_builder.h"
#include "firmware/image_file.h"
#include "firmware_fakes.h"
#include "modbus/frame.h"

namespace selvane::firmware {
namespace {

using testing::concat;
using testing::record;

std::vector<uint8_t> filler(std::size_t n, uint8_t value = 0xA5) {
    return std::vector<uint8_t>(n, value);
}

struct ScanCase {
    const char* name;
    std::vector<uint8_t> image;
    std::vector<ImageRecord> records;  // {offset of 'S', N + 3}
    std::size_t skipped;
    std::vector<ImageProblem> problems;
};

TEST(ImageScan, WalksThePairsAsTheUploadDoes) {
    const auto s0 = record('0', {0x00, 0x00, 0xAA});                    // 6 bytes
    const auto s3 = record('3', {0x08, 0x00, 0x00, 0x00, 0x11, 0x22});  // 9 bytes
    const auto s7 = record('7', {0x08, 0x00, 0x00, 0x00, 0xF2});        // 8 bytes
    const std::vector<uint8_t> crlf{'\r', '\n'};
    const std::vector<uint8_t> lf{'\n'};

    const ScanCase cases[] = {
        {"three records", concat({s0, s3, s7}), {{0, 6}, {6, 9}, {15, 8}}, 0, {}},
        {"CR LF between records is one skipped pair",
         concat({s0, crlf, s3, crlf, s7}),
         {{0, 6}, {8, 9}, {19, 8}},
         4,
         {}},
        {"CR LF before the first record and after the last",
         concat({crlf, s0, s7, crlf, crlf}),
         {{2, 6}, {8, 8}},
         6,
         {}},
        // The stray byte at 6 pairs with the next 'S'; the five-byte record
        // after it is lost, and the walk is back in step at the S7 by chance.
        {"a stray LF puts the walk out of step",
         concat({s0, lf, record('3', {'a', 'b'}), s7}),
         {{0, 6}, {12, 8}},
         6,
         {{ProblemKind::StrayBytes, 6, 0x0A53}}},
        // After a six-byte record the pairs keep straddling the headers, and
        // the walk never meets the S7.
        {"out of step to the end",
         concat({s0, lf, record('3', {1, 2, 3}), s7}),
         {{0, 6}},
         15,
         {{ProblemKind::StrayBytes, 6, 0x0A53}, {ProblemKind::NoEndRecord, 21}}},
        // Only the first stray pair is named: after it the walk is out of step.
        {"LF between records",
         concat({s0, lf, s3, lf, s3, lf, s7}),
         {{0, 6}},
         29,
         {{ProblemKind::StrayBytes, 6, 0x0A53}, {ProblemKind::NoEndRecord, 35}}},
        {"LF CR between records",
         concat({s0, {'\n', '\r'}, s7}),
         {{0, 6}, {8, 8}},
         2,
         {{ProblemKind::StrayBytes, 6, 0x0A0D}}},
        {"a lone byte after the end record",
         concat({s0, s7, std::vector<uint8_t>{'S'}}),
         {{0, 6}, {6, 8}},
         1,
         {{ProblemKind::StrayBytes, 14, 0x10053}}},
        {"no end record", concat({s0, s3}), {{0, 6}, {6, 9}}, 0, {{ProblemKind::NoEndRecord, 15}}},
        {"a record after the end record",
         concat({s0, s7, s3}),
         {{0, 6}, {6, 8}, {14, 9}},
         0,
         {{ProblemKind::AfterEnd, 14}}},
        {"N = 0", record('7', {}), {{0, 3}}, 0, {}},
        {"N = 253 fills the record buffer", record('7', filler(253)), {{0, 256}}, 0, {}},
        {"N = 254 is too long",
         concat({s0, record('3', filler(254)), s7}),
         {{0, 6}, {263, 8}},
         0,
         {{ProblemKind::BodyTooLong, 6, 254}}},
        // A record cut short ends the walk: whether an end record would have
        // followed is not known.
        {"truncated last record",
         concat({s0, std::vector<uint8_t>{'S', '7', 5, 0, 0}}),
         {{0, 6}},
         0,
         {{ProblemKind::PastEnd, 6}}},
        {"header without its count at the end",
         concat({s0, std::vector<uint8_t>{'S', '3'}}),
         {{0, 6}},
         0,
         {{ProblemKind::PastEnd, 6}}},
        {"empty file", {}, {}, 0, {{ProblemKind::NoRecord, 0}}},
        // Not an image at all: that is the one problem named.
        {"no header at all", {'\r', '\n', 'S', '1', 0x00}, {}, 5, {{ProblemKind::NoRecord, 0}}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageScan scan = scanImage(c.image);
        EXPECT_EQ(scan.records, c.records);
        EXPECT_EQ(scan.skippedBytes, c.skipped);
        EXPECT_EQ(scan.problems, c.problems);
        EXPECT_EQ(scan.acceptable(), c.problems.empty());
        EXPECT_EQ(scan.fileSize, c.image.size());
    }
}

TEST(ImageScan, TheWholeFileMustFitTheImageMemory) {
    // A header record, 390 records of 256 bytes, one of 146 and the end
    // record: 6 + 99,840 + 146 + 8 = 100,000 bytes.
    const auto build = [](std::size_t lastBody) {
        std::vector<uint8_t> image = record('0', {0x00, 0x00, 0xAA});
        for (int i = 0; i < 390; ++i) {
            const auto r = record('3', filler(253));
            image.insert(image.end(), r.begin(), r.end());
        }
        const auto last = record('3', filler(lastBody));
        const auto end = record('7', {0x08, 0x00, 0x00, 0x00, 0xF2});
        image.insert(image.end(), last.begin(), last.end());
        image.insert(image.end(), end.begin(), end.end());
        return image;
    };
    const std::vector<uint8_t> largest = build(143);
    ASSERT_EQ(largest.size(), maxImageBytes);
    const ImageScan fits = scanImage(largest);
    EXPECT_TRUE(fits.problems.empty());
    EXPECT_EQ(fits.records.size(), 393u);
    EXPECT_EQ(fits.recordBytes, maxImageBytes);

    const std::vector<uint8_t> tooLarge = build(144);
    ASSERT_EQ(tooLarge.size(), maxImageBytes + 1);
    EXPECT_EQ(scanImage(tooLarge).problems,
              (std::vector<ImageProblem>{{ProblemKind::TooLarge, maxImageBytes + 1}}));
}

TEST(ImageScan, ProblemsAreNamedWithWhereAndHowMuch) {
    EXPECT_EQ(describeProblem({ProblemKind::BodyTooLong, 6, 254}),
              "Record at byte 6 declares 254 bytes, at most 253");
    EXPECT_EQ(describeProblem({ProblemKind::PastEnd, 17}),
              "Record at byte 17 runs past the end of the file");
    EXPECT_EQ(describeProblem({ProblemKind::TooLarge, 100001}),
              "Image too large: 100001 bytes, at most 100000");
    EXPECT_EQ(describeProblem({ProblemKind::NoRecord, 0}), "No firmware record in the file");
    EXPECT_EQ(describeProblem({ProblemKind::StrayBytes, 20, 0x0A53}),
              "Stray bytes at byte 20 (0x0A 0x53): only CR LF may stand between records, the "
              "rest of the file would be read out of step");
    EXPECT_EQ(describeProblem({ProblemKind::StrayBytes, 14, 0x1001A}),
              "Stray byte at byte 14 (0x1A), alone at the end of the file: only CR LF may follow "
              "a record");
    EXPECT_EQ(describeProblem({ProblemKind::NoEndRecord, 4260}),
              "No end record (S7) up to the end of the file at byte 4260: the drive would stay "
              "in its boot loader");
    EXPECT_EQ(describeProblem({ProblemKind::AfterEnd, 14}),
              "Record at byte 14 follows the end record (S7): the drive restarts before it");
}

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/selvane-fw-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string dir;
};

TEST_F(ImageFileTest, ReadsWholeOrSaysWhyNot) {
    const std::vector<uint8_t> image = buildImage({});
    const LoadedImage good = loadImage(write("good.bin", image));
    EXPECT_EQ(good.status, LoadedImage::Status::Ok);
    EXPECT_EQ(good.bytes, image);
    EXPECT_TRUE(good.scan.acceptable());

    const LoadedImage big = loadImage(write("big.bin", filler(maxImageBytes + 1)));
    EXPECT_EQ(big.status, LoadedImage::Status::Ok);
    EXPECT_TRUE(big.bytes.empty());
    EXPECT_EQ(big.scan.problems,
              (std::vector<ImageProblem>{{ProblemKind::TooLarge, maxImageBytes + 1}}));

    for (const std::string& path : {dir + "/missing.bin", dir, std::string("/dev/null")}) {
        const LoadedImage none = loadImage(path);
        EXPECT_EQ(none.status, LoadedImage::Status::CannotOpen) << path;
        EXPECT_TRUE(none.bytes.empty());
    }
}

TEST(ImageBuilder, MakesRecordsOfTheBootLoadersFormat) {
    // 1000 data bytes at 248 a record: four full S3 records (N = 253) and one
    // of 8 data bytes (N = 13), between an S0 of "VER=1.6" (N = 10) and an S7.
    const std::vector<uint8_t> image = buildImage({1000, 248, "1.6", 0x08000000, false});
    const ImageScan scan = scanImage(image);
    ASSERT_TRUE(scan.acceptable());
    std::vector<std::size_t> sizes;
    for (const ImageRecord& r : scan.records) sizes.push_back(r.size);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{13, 256, 256, 256, 256, 16, 8}));
    // S7 08 00 00 00: checksum ~(5 + 8) = 0xF2.
    EXPECT_EQ(std::vector<uint8_t>(image.end() - 8, image.end()),
              (std::vector<uint8_t>{'S', '7', 5, 0x08, 0x00, 0x00, 0x00, 0xF2}));
    const std::string header(image.begin() + 5, image.begin() + 12);
    EXPECT_EQ(header, "VER=1.6");

    const ImageScan withBreaks = scanImage(buildImage({1000, 248, "1.6", 0x08000000, true}));
    EXPECT_EQ(withBreaks.records.size(), 7u);
    EXPECT_EQ(withBreaks.skippedBytes, 14u);
    EXPECT_TRUE(withBreaks.acceptable());
}

TEST(BootCode, FourCapitalLettersOnly) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {{"BOOT", true},
                          {"ABCZ", true},
                          {"boot", false},
                          {"BOO", false},
                          {"BOOTS", false},
                          {"BO0T", false},
                          {"", false},
                          {"B OT", false},
                          {"\xC3\x84"
                           "BC",
                           false}};
    for (const Case& c : cases) {
        std::string error;
        const auto code = BootCode::parse(c.text, &error);
        EXPECT_EQ(code.has_value(), c.valid) << c.text;
        if (code) {
            EXPECT_EQ(code->text(), c.text);
        }
        EXPECT_EQ(error.empty(), c.valid) << c.text;
    }
}

TEST(BootCode, OptionBeforeEnvironmentBeforePlaceholder) {
    struct Case {
        const char* option;
        const char* env;
        const char* code;        // nullptr: an error
        const char* errorNames;  // what the error names as the culprit
    };
    const Case cases[] = {
        {nullptr, nullptr, "BOOT", ""},
        {nullptr, "", "BOOT", ""},
        {nullptr, "ABCD", "ABCD", ""},
        {"WXYZ", "ABCD", "WXYZ", ""},
        {"wxyz", "ABCD", nullptr, "--boot-code"},
        {"", nullptr, nullptr, "--boot-code"},
        {nullptr, "AB", nullptr, "SELVANE_BOOT_CODE"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto code = resolveBootCode(c.option, c.env, &error);
        SCOPED_TRACE(std::string(c.option ? c.option : "-") + " / " + (c.env ? c.env : "-"));
        if (c.code) {
            ASSERT_TRUE(code.has_value());
            EXPECT_EQ(code->text(), c.code);
        } else {
            EXPECT_FALSE(code.has_value());
            EXPECT_NE(error.find(c.errorNames), std::string::npos) << error;
        }
    }
}

TEST(BootRequest, FrameByteForByte) {
    const modbus::ModbusRequest request = bootModeRequest(*BootCode::parse("BOOT"));
    std::array<uint8_t, 256> tx{};
    const modbus::RequestFrame frame = modbus::buildRequestFrame(
        1, static_cast<uint8_t>(request.functionCode), static_cast<uint16_t>(request.startRegister),
        static_cast<uint16_t>(request.count), request.data.data(), tx);
    ASSERT_TRUE(frame.supported);
    // Function 16 at register 256, two registers, four bytes "BOOT"; the CRC
    // computed with an independent CRC-16/MODBUS implementation.
    EXPECT_EQ(std::vector<uint8_t>(tx.begin(), tx.begin() + frame.length),
              (std::vector<uint8_t>{0x01, 0x10, 0x01, 0x00, 0x00, 0x02, 0x04, 0x42, 0x4F, 0x4F,
                                    0x54, 0xEE, 0x5F}));
}

}  // namespace
}  // namespace selvane::firmware
