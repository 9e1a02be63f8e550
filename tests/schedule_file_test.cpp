// Schedule files: the bytes written, what the reader accepts and rejects, and
// saving that never loses the previous file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "deadline.h"
#include "schedule/file_format.h"
#include "schedule/file_io.h"
#include "test_files.h"

namespace selvane::schedule {
namespace {

namespace fs = std::filesystem;

using testing::FileSizeLimit;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

const std::string example =
    "Loop: NO\nSchedule count: 2\nTarget1: 1000\nTimer1: 5\nTarget2: -2000\nTimer2: 0\nEND\n";

ScheduleEditor exampleEditor() {
    ScheduleEditor e;
    e.add();
    e.setTargetText(0, "1000");
    e.setWaitText(0, "5");
    e.setTargetText(1, "-2000");
    e.setWaitText(1, "0");
    return e;
}

// An editor far from the cleared state: three steps, loop on, texts set.
ScheduleEditor busyEditor() {
    ScheduleEditor e;
    e.add();
    e.add();
    e.setLoop(true);
    for (int s = 0; s < maxSteps; ++s) {
        e.setTargetText(s, std::to_string(100 * (s + 1)));
        e.setWaitText(s, std::to_string(s + 1));
    }
    return e;
}

TEST(ScheduleFile, ExampleWrittenByteForByte) {
    TempFolder dir;
    const fs::path file = dir / "two.dat";
    ASSERT_TRUE(saveSchedule(file, exampleEditor()).ok);
    EXPECT_EQ(readBytes(file), example);

    ScheduleEditor loaded;
    ScheduleReader reader;
    const FileOutcome out = loadSchedule(file, loaded, reader);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(loaded.stepCount(), 2);
    EXPECT_FALSE(loaded.loop());
    EXPECT_EQ(loaded.targetText(0), "1000");
    EXPECT_EQ(loaded.waitText(0), "5");
    EXPECT_EQ(loaded.targetText(1), "-2000");
    EXPECT_EQ(loaded.waitText(1), "0");
}

TEST(ScheduleFile, OnlyShownStepsAreWrittenAndRoundTrip) {
    ScheduleEditor e = busyEditor();
    e.add();     // four steps
    e.remove();  // step 4 hidden, its texts kept but not saved
    e.setTargetText(2, "-123456789");
    EXPECT_EQ(formatSchedule(e),
              "Loop: YES\nSchedule count: 3\nTarget1: 100\nTimer1: 1\nTarget2: 200\nTimer2: 2\n"
              "Target3: -123456789\nTimer3: 3\nEND\n");

    TempFolder dir;
    ASSERT_TRUE(saveSchedule(dir / "a.dat", e).ok);
    ScheduleEditor back;
    ScheduleReader reader;
    ASSERT_TRUE(loadSchedule(dir / "a.dat", back, reader).ok);
    EXPECT_EQ(back.stepCount(), 3);
    EXPECT_TRUE(back.loop());
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(back.targetText(s), e.targetText(s));
        EXPECT_EQ(back.waitText(s), e.waitText(s));
    }
    EXPECT_EQ(back.targetText(3), "0");
    EXPECT_EQ(formatSchedule(back), formatSchedule(e));
}

TEST(ScheduleFile, MalformedFilesLeaveTheScheduleAsItWasAndSayWhere) {
    struct Case {
        const char* what;
        std::string bytes;
        int line;
    };
    const std::string step1 = "Target1: 5\nTimer1: 1\n";
    const Case cases[] = {
        {"CR LF line ends", "Loop: NO\r\nSchedule count: 1\r\nTarget1: 5\r\nTimer1: 1\r\nEND\r\n",
         1},
        {"loop value in lower case", "Loop: yes\nSchedule count: 1\n" + step1 + "END\n", 1},
        {"too few step pairs",
         "Loop: NO\nSchedule count: 3\n" + step1 + "Target2: 6\nTimer2: 2\nEND\n", 7},
        {"too many step pairs",
         "Loop: NO\nSchedule count: 1\n" + step1 + "Target2: 6\nTimer2: 2\nEND\n", 5},
        {"missing END", "Loop: NO\nSchedule count: 1\n" + step1, 5},
        {"END cut short", "Loop: NO\nSchedule count: 1\n" + step1 + "EN", 5},
        {"END in lower case", "Loop: NO\nSchedule count: 1\n" + step1 + "end\n", 5},
        {"a blank before END", "Loop: NO\nSchedule count: 1\n" + step1 + " END\n", 5},
        {"an empty line before END", "Loop: NO\nSchedule count: 1\n" + step1 + "\nEND\n", 5},
        {"value line without a line feed", "Loop: NO\nSchedule count: 1\nTarget1: 5", 3},
        {"value of 20 bytes",
         "Loop: NO\nSchedule count: 1\nTarget1: 12345678901234567890\nTimer1: 1\nEND\n", 3},
        {"count 0", "Loop: NO\nSchedule count: 0\n" + step1 + "END\n", 2},
        {"count 7", "Loop: NO\nSchedule count: 7\n" + step1 + "END\n", 2},
        {"negative count", "Loop: NO\nSchedule count: -1\n" + step1 + "END\n", 2},
        {"timer before target", "Loop: NO\nSchedule count: 1\nTimer1: 1\nTarget1: 5\nEND\n", 3},
        {"empty file", "", 1},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "bad.dat";
        writeBytes(file, c.bytes);
        ScheduleEditor e = busyEditor();
        ScheduleReader reader;
        const FileOutcome out = loadSchedule(file, e, reader);
        EXPECT_FALSE(out.ok);
        EXPECT_NE(out.message.find("line " + std::to_string(c.line) + ":"), std::string::npos)
            << out.message;
        // Only the file with CR LF line ends is said to have them.
        EXPECT_EQ(out.message.find("saved with Windows line ends (CR LF)") != std::string::npos,
                  c.bytes.find('\r') != std::string::npos)
            << out.message;
        // The three steps composed before are still there.
        EXPECT_EQ(formatSchedule(e), formatSchedule(busyEditor()));
    }
}

TEST(ScheduleFile, WhatTheReaderAccepts) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t count;
        int32_t target1;
        int32_t timer1;
    };
    // After the three bytes "END" nothing is read: no final LF, a CR LF,
    // more lines or other bytes on END's own line are all accepted.
    const Case cases[] = {
        {"trailing empty line", "Loop: NO\nSchedule count: 1\nTarget1: 5\nTimer1: 1\nEND\n\n", 1, 5,
         1},
        {"trailing text", "Loop: NO\nSchedule count: 1\nTarget1: 5\nTimer1: 1\nEND\nnotes\x01", 1,
         5, 1},
        {"END without its line feed", "Loop: NO\nSchedule count: 1\nTarget1: 5\nTimer1: 1\nEND", 1,
         5, 1},
        {"END then CR LF", "Loop: NO\nSchedule count: 1\nTarget1: 5\nTimer1: 1\nEND\r\n", 1, 5, 1},
        {"END then other bytes on its line",
         "Loop: NO\nSchedule count: 1\nTarget1: 5\nTimer1: 1\nEND of the press test\x01\xff", 1, 5,
         1},
        {"digits then letters, letters only",
         "Loop: NO\nSchedule count: 1\nTarget1: 12abc\nTimer1: xyz\nEND\n", 1, 12, 0},
        {"blanks and signs",
         "Loop: NO\nSchedule count:  2x\nTarget1:  -77\nTimer1: +3\n"
         "Target2: 0\nTimer2: 0\nEND\n",
         2, -77, 3},
        {"19-byte value beyond 32 bits",
         "Loop: NO\nSchedule count: 1\nTarget1: 1234567890123456789\nTimer1: 1\nEND\n", 1,
         std::numeric_limits<int32_t>::max(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScheduleReader reader;
        const ReadOutcome out = reader.read(c.bytes);
        ASSERT_TRUE(out.values) << out.problem.message();
        EXPECT_EQ(out.values->count, c.count);
        EXPECT_EQ(out.values->target[0], c.target1);
        EXPECT_EQ(out.values->wait[0], c.timer1);
    }
}

TEST(ScheduleFile, ValuesReadAsTheCLibraryReadsThem) {
    // strtoll is the independent reference; its result is held to 32 bits.
    const char* texts[] = {"0",
                           "42",
                           "-42",
                           " \t7",
                           "+9",
                           "-",
                           "",
                           "12abc",
                           "abc",
                           "2147483647",
                           "2147483648",
                           "-2147483648",
                           "-2147483649",
                           "99999999999999999999",
                           "0x10",
                           "--1",
                           "1 2",
                           "\v\f\r 5"};
    for (const char* t : texts) {
        const long long reference = std::strtoll(t, nullptr, 10);
        const long long held = std::clamp<long long>(reference, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max());
        EXPECT_EQ(atolValue(t), held) << '"' << t << '"';
    }
}

TEST(ScheduleFile, FileWithoutLoopLineKeepsTheLoopValueLastRead) {
    const std::string noLoopLine = "XXXXXXSchedule count: 1\nTarget1: 5\nTimer1: 1\nEND\n";
    ScheduleReader reader;
    auto first = reader.read(noLoopLine);
    ASSERT_TRUE(first.values);
    EXPECT_FALSE(first.values->loop);

    ASSERT_TRUE(reader.read("Loop: YES\nSchedule count: 1\nTarget1: 5\nTimer1: 1\nEND\n").values);
    auto after = reader.read(noLoopLine);
    ASSERT_TRUE(after.values);
    EXPECT_TRUE(after.values->loop);
}

TEST(ScheduleFile, CountsFiveAndSixShowEveryStepAndPlaceTheButtons) {
    struct Case {
        int32_t count;
        bool addShown;
        std::optional<GridSlot> buttons;
    };
    // Five steps: the buttons take step 6's slot (third column, rows 2-3).
    // Six steps fill the grid.
    const Case cases[] = {{5, false, GridSlot{2, 2}}, {6, false, std::nullopt}};
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::string bytes = "Loop: NO\nSchedule count: " + std::to_string(c.count) + "\n";
        for (int k = 1; k <= c.count; ++k)
            bytes += "Target" + std::to_string(k) + ": " + std::to_string(k * 1000) + "\nTimer" +
                     std::to_string(k) + ": " + std::to_string(k) + "\n";
        bytes += "END\n";
        writeBytes(dir / "n.dat", bytes);

        ScheduleEditor e;
        ScheduleReader reader;
        ASSERT_TRUE(loadSchedule(dir / "n.dat", e, reader).ok);
        EXPECT_EQ(e.stepCount(), c.count);
        for (int s = 0; s < maxSteps; ++s) EXPECT_EQ(e.stepShown(s), s < c.count) << s;
        EXPECT_EQ(e.targetText(c.count - 1), std::to_string(c.count * 1000));
        EXPECT_EQ(e.addButtonShown(), c.addShown);
        EXPECT_TRUE(e.removeButtonShown());
        EXPECT_EQ(e.buttonSlot(), c.buttons);
        // SAVE writes back the file that was loaded.
        EXPECT_EQ(formatSchedule(e), bytes);
    }
}

// A path that is not a regular file is refused before anything is read, and
// at once: a named pipe with no writer would hold an open for good.
TEST(ScheduleFile, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    TempFolder dir;
    const fs::path pipe = dir / "pipe.dat";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(dir / "folder.dat");
    const struct {
        fs::path path;
        const char* says;
    } cases[] = {
        {pipe, "is not a regular file but a named pipe"},
        {dir / "folder.dat", "is not a regular file but a folder"},
        {"/dev/null", "is not a regular file but a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        ScheduleEditor e = busyEditor();
        ScheduleReader reader;
        FileOutcome out;
        {
            const testing::Deadline deadline(std::chrono::seconds(5), "loading " + c.path.string());
            out = loadSchedule(c.path, e, reader);
        }
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.failure, FileOutcome::Failure::NotRegularFile);
        EXPECT_NE(out.message.find(c.path.string() + " " + c.says), std::string::npos)
            << out.message;
        EXPECT_EQ(e.stepCount(), 3);
        EXPECT_TRUE(e.loop());
        EXPECT_EQ(e.targetText(0), "100");
    }
    // In Italian.
    ScheduleEditor e;
    ScheduleReader reader;
    EXPECT_EQ(loadSchedule(pipe, e, reader).describe(i18n::Language::Italian),
              pipe.string() + " non è un file normale ma una pipe con nome: non è stato letto.");
}

TEST(ScheduleFile, FileThatCannotBeReadChangesNothing) {
    TempFolder dir;
    fs::create_directory(dir / "folder.dat");
    for (const std::string& p : {dir / "missing.dat", dir / "folder.dat"}) {
        ScheduleEditor e = busyEditor();
        ScheduleReader reader;
        const FileOutcome out = loadSchedule(p, e, reader);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.message.empty());
        EXPECT_EQ(e.stepCount(), 3);
        EXPECT_TRUE(e.loop());
        EXPECT_EQ(e.targetText(0), "100");
    }
}

TEST(ScheduleFile, FailedSaveKeepsThePreviousFileAndSaysSo) {
    const std::string old = "Loop: NO\nSchedule count: 1\nTarget1: 7\nTimer1: 7\nEND\n";
    const ScheduleEditor e = busyEditor();

    {
        SCOPED_TRACE("the disk fills up during the write");
        TempFolder dir;
        writeBytes(dir / "s.dat", old);
        FileOutcome out;
        {
            FileSizeLimit limit(20);
            out = saveSchedule(dir / "s.dat", e);
        }
        EXPECT_FALSE(out.ok);
        EXPECT_NE(out.message.find("s.dat"), std::string::npos) << out.message;
        EXPECT_EQ(readBytes(dir / "s.dat"), old);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"s.dat"});
    }
    {
        SCOPED_TRACE("the target is a folder");
        TempFolder dir;
        fs::create_directory(dir / "s.dat");
        writeBytes(dir / "s.dat/inside", old);
        const FileOutcome out = saveSchedule(dir / "s.dat", e);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.message.empty());
        EXPECT_EQ(readBytes(dir / "s.dat/inside"), old);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"s.dat"});
    }
    {
        SCOPED_TRACE("the folder does not exist");
        TempFolder dir;
        const FileOutcome out = saveSchedule(dir / "none/s.dat", e);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.message.empty());
        EXPECT_TRUE(dir.entries().empty());
    }
}

TEST(ScheduleFile, SaveReplacesAnOlderFile) {
    TempFolder dir;
    writeBytes(dir / "s.dat", std::string(1000, 'x'));
    ASSERT_TRUE(saveSchedule(dir / "s.dat", exampleEditor()).ok);
    EXPECT_EQ(readBytes(dir / "s.dat"), example);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"s.dat"});
}

TEST(LastScheduleFile, DialogsStartInTheFolderOfTheLastFile) {
    LastScheduleFile last;
    EXPECT_EQ(last.path(), "Schedule.dat");
    EXPECT_EQ(last.folder(), "");
    last.chosen("/home/tech/machines/press.dat");
    EXPECT_EQ(last.path(), "/home/tech/machines/press.dat");
    EXPECT_EQ(last.folder(), "/home/tech/machines");
}

}  // namespace
}  // namespace selvane::schedule
