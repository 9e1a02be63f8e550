// Schedule files: the bytes written, what the reader accepts and rejects, and
// saving that never loses the previous file.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "schedule/file_format.h"
#include "schedule/file_io.h"

namespace selvane::schedule {
namespace {

namespace fs = std::filesystem;

// A folder of its own, removed at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "schedule-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path operator/(const std::string& leaf) const { return path_ / leaf; }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename());
        return out;
    }

private:
    fs::path path_;
};

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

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

void expectCleared(const ScheduleEditor& e) {
    EXPECT_EQ(e.stepCount(), 1);
    EXPECT_FALSE(e.loop());
    for (int s = 0; s < maxSteps; ++s) {
        EXPECT_EQ(e.targetText(s), "0") << "step " << s;
        EXPECT_EQ(e.waitText(s), "0") << "step " << s;
        EXPECT_FALSE(e.mark(s).visible) << "step " << s;
    }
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

TEST(ScheduleFile, MalformedFilesLeaveThePageClearedAndSayWhere) {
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
        {"END without its line feed", "Loop: NO\nSchedule count: 1\n" + step1 + "END", 5},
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
        expectCleared(e);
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
    const Case cases[] = {
        {"trailing empty line", "Loop: NO\nSchedule count: 1\nTarget1: 5\nTimer1: 1\nEND\n\n", 1, 5,
         1},
        {"trailing text", "Loop: NO\nSchedule count: 1\nTarget1: 5\nTimer1: 1\nEND\nnotes\x01", 1,
         5, 1},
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

TEST(ScheduleFile, FileThatCannotBeReadChangesNothing) {
    TempFolder dir;
    fs::create_directory(dir / "folder.dat");
    for (const fs::path& p : {dir / "missing.dat", dir / "folder.dat"}) {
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

// Makes writes beyond `bytes` fail for this process, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    sighandler_t previousHandler_{};
};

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
        writeBytes(dir / "s.dat" / "inside", old);
        const FileOutcome out = saveSchedule(dir / "s.dat", e);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.message.empty());
        EXPECT_EQ(readBytes(dir / "s.dat" / "inside"), old);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"s.dat"});
    }
    {
        SCOPED_TRACE("the folder does not exist");
        TempFolder dir;
        const FileOutcome out = saveSchedule(dir / "none" / "s.dat", e);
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
