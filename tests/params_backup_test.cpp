// The parameter backup file: its exact text, a reader that refuses anything
// short of a complete file with a message naming the line, and the plan that
// decides what loading a backup into a connected drive writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/backup.h"

namespace selvane::params {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// A model-0 drive of layout 0 without brake, gear ratio 47 (gear index 1).
Backup sampleBackup() {
    Backup b;
    b.identity = {0, 0, "MOD-A", false, 47, "1.5"};
    const std::pair<Param, int32_t> values[] = {
        {Param::pulsePerRev, 1024},     {Param::preset, -2000},
        {Param::jogStepLenght, 100},    {Param::deltaSpacePos, 523263},
        {Param::deltaSpaceNeg, 400000}, {Param::workSpeed, 1066},
        {Param::jogSpeed, 800},         {Param::acceleration, 1000},
        {Param::deceleration, 900},     {Param::maxFollErr, 1024},
        {Param::posWinTime, 0},         {Param::posWin, 1},
        {Param::kpPosLoop, 500},        {Param::kiPosLoop, 60},
        {Param::startTorqTime, 2000},   {Param::startTorq, 7000},
        {Param::maxCurr, 5000},         {Param::kpCurrLoop, 200},
        {Param::kiCurrLoop, 60},
    };
    for (auto [p, v] : values) b.values[static_cast<std::size_t>(p)] = v;
    const std::pair<Selector, int> selectors[] = {
        {Selector::countDir, 1},   {Selector::incrementalJog, 0}, {Selector::watchdog, 1},
        {Selector::axisTorque, 1}, {Selector::out1, 1},           {Selector::out2, 0},
        {Selector::out3, 0},
    };
    for (auto [s, item] : selectors) b.selectors[static_cast<std::size_t>(s)] = item;
    return b;
}

const char* const kSampleText =
    "# Selvane drive parameters\n"
    "selvane-parameters 1\n"
    "layout 0\n"
    "model-index 0\n"
    "model-name MOD-A\n"
    "brake-variant no\n"
    "gear-ratio 47\n"
    "software-version 1.5\n"
    "pulses-per-rev 1024\n"
    "preset -2000\n"
    "jog-step 100\n"
    "delta-pos 523263\n"
    "delta-neg 400000\n"
    "work-speed 1066\n"
    "jog-speed 800\n"
    "acceleration 1000\n"
    "deceleration 900\n"
    "max-following-error 1024\n"
    "position-window-time 0\n"
    "position-window 1\n"
    "kp-position 500\n"
    "ki-position 60\n"
    "start-torque-time 2000\n"
    "start-torque 7000\n"
    "max-current 5000\n"
    "kp-current 200\n"
    "ki-current 60\n"
    "count-direction ccw\n"
    "incremental-jog off\n"
    "watchdog on\n"
    "axis-torque active\n"
    "out1 on\n"
    "out2 off\n"
    "out3 off\n"
    "end\n";

TEST(BackupFile, WrittenAndReadBack) {
    const Backup b = sampleBackup();
    EXPECT_EQ(writeBackup(b), kSampleText);
    const BackupRead r = readBackup(kSampleText);
    ASSERT_TRUE(r.backup) << r.error;
    EXPECT_EQ(*r.backup, b);

    // Comments, empty lines, CR LF line ends, no LF after "end", and a
    // backup that leaves values out are all fine.
    const BackupRead partial = readBackup(
        "selvane-parameters 1\r\n# a comment\r\n\r\nlayout 1\r\nmodel-index 4\r\n"
        "model-name MOD-G\r\nbrake-variant no\r\ngear-ratio 1\r\nsoftware-version 10.0\r\n"
        "max-following-error 1000000\r\nend");
    ASSERT_TRUE(partial.backup) << partial.error;
    EXPECT_EQ(partial.backup->identity, (BackupIdentity{1, 4, "MOD-G", false, 1, "10.0"}));
    EXPECT_EQ(partial.backup->values[static_cast<std::size_t>(Param::maxFollErr)], 1000000);
    EXPECT_FALSE(partial.backup->values[static_cast<std::size_t>(Param::pulsePerRev)]);
}

std::string sampleWith(const std::string& from, const std::string& to) {
    std::string s = kSampleText;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
}

TEST(BackupFile, RefusedWithTheLineAndWhatWasExpected) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"", "the file is empty (expected 'selvane-parameters 1')"},
        {"# only a comment\n", "the file is empty (expected 'selvane-parameters 1')"},
        {"Loop: 0\nSchedule count: 1\n",
         "line 1: expected 'selvane-parameters 1' (not a parameter backup): found 'Loop: 0'"},
        {sampleWith("selvane-parameters 1", "selvane-parameters 2"),
         "line 2: format version 2 is not supported (this tool reads version 1)"},
        {sampleWith("end\n", ""), "line 34: the file ends without 'end' (truncated?)"},
        {sampleWith("end\n", "end\nend\n"), "line 36: nothing may follow 'end' (line 35)"},
        {sampleWith("jog-step 100", "jog-step 100 200"),
         "line 11: expected a name, one space and a value, or 'end'; found 'jog-step 100 200'"},
        {sampleWith("jog-step 100", "jog-step  100"),
         "line 11: expected a name, one space and a value, or 'end'; found 'jog-step  100'"},
        {sampleWith("jog-step 100", "jog-step"),
         "line 11: expected a name, one space and a value, or 'end'; found 'jog-step'"},
        {sampleWith("jog-step 100", "jog-stride 100"), "line 11: unknown name 'jog-stride'"},
        {sampleWith("jog-step 100", "jog-step 1e2"),
         "line 11: jog-step '1e2': expected an integer"},
        {sampleWith("jog-step 100", "jog-step 65536"),
         "line 11: jog-step '65536': expected a value 0..65535"},
        {sampleWith("preset -2000", "preset 2147483648"),
         "line 10: preset '2147483648': expected an integer"},
        {sampleWith("jog-step 100", "jog-step -1"),
         "line 11: jog-step '-1': expected a value 0..65535"},
        {sampleWith("jog-step 100", "pulses-per-rev 512"),
         "line 11: pulses-per-rev is given twice (first on line 9)"},
        {sampleWith("model-index 0", "model-index 0\nlayout 1"),
         "line 5: layout is given twice (first on line 3)"},
        {sampleWith("jog-step 100", "target 0"), "line 11: target is not kept in a backup"},
        {sampleWith("jog-step 100", "limit-pos 5"), "line 11: limit-pos is not kept in a backup"},
        {sampleWith("watchdog on", "watchdog yes"), "line 30: watchdog 'yes': expected off or on"},
        {sampleWith("count-direction ccw", "count-direction CCW"),
         "line 28: count-direction 'CCW': expected cw or ccw"},
        {sampleWith("layout 0", "layout 2"), "line 3: layout '2': expected 0 or 1"},
        {sampleWith("model-index 0", "model-index 5"),
         "line 4: model-index '5': expected a model index 0..4"},
        {sampleWith("brake-variant no", "brake-variant 0"),
         "line 6: brake-variant '0': expected yes or no"},
        {sampleWith("gear-ratio 47", "gear-ratio 0"),
         "line 7: gear-ratio '0': expected a gear ratio 1..65535 or unknown"},
        {sampleWith("software-version 1.5", "software-version 1.256"),
         "line 8: software-version '1.256': expected a version such as 1.5"},
        {sampleWith("software-version 1.5", "software-version v1"),
         "line 8: software-version 'v1': expected a version such as 1.5"},
        {sampleWith("gear-ratio 47\n", ""), "line 34: 'end' reached without gear-ratio"},
        {sampleWith("model-name MOD-A", "model-name MOD-B"),
         "line 5: model-name 'MOD-B' is not the name of model 0 without brake variant (MOD-A)"},
        {sampleWith("layout 0", "layout 1"),
         "line 23: start-torque-time has no register in layout 1"},
        {sampleWith("model-index 0\nmodel-name MOD-A", "model-index 2\nmodel-name MOD-D"),
         "line 32: out1 does not exist on MOD-D"},
        {sampleWith("axis-torque active", "auto-brake disabled"),
         "line 31: auto-brake does not exist on MOD-A"},
        {sampleWith("jog-step 100", std::string("jog-step \x01\x1b[2J")),
         "line 11: jog-step '\?\?[2J': expected an integer"},
        {sampleWith("jog-step 100", std::string("\0\0\0", 3)),
         "line 11: expected a name, one space and a value, or 'end'; found '\?\?\?'"},
    };
    for (const Case& c : cases) {
        const BackupRead r = readBackup(c.text);
        EXPECT_FALSE(r.backup) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

// Cut anywhere before its end, a backup is refused; only the whole file (with
// or without its last line feed) is read.
TEST(BackupFile, EveryTruncationIsRefused) {
    const std::string full = kSampleText;
    for (std::size_t n = 0; n + 1 < full.size(); ++n) {
        const BackupRead r = readBackup(std::string_view(full).substr(0, n));
        EXPECT_FALSE(r.backup) << "cut at " << n;
        EXPECT_THAT(r.error, testing::AnyOf(StartsWith("line "), StartsWith("the file is empty")))
            << "cut at " << n;
    }
    EXPECT_TRUE(readBackup(full.substr(0, full.size() - 1)).backup);
}

// Edited to garbage: bytes replaced, deleted or inserted, lines dropped or
// repeated. Every result is refused with a located message, or — when the
// edit still makes a valid backup — one that writes back to itself.
TEST(BackupFile, EditedToGarbageIsRefusedOrStillValid) {
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    const std::string full = kSampleText;
    const std::string alphabet = std::string("0123456789 -\n\r.#abcdefghijklmnopqrstuvwxyz") +
                                 std::string("\0\xff\x80\t", 4);
    int refused = 0, accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string s = full;
        for (uint32_t edits = 1 + next(3); edits > 0 && !s.empty(); --edits) {
            const std::size_t at = next(static_cast<uint32_t>(s.size()));
            const char c = alphabet[next(static_cast<uint32_t>(alphabet.size()))];
            switch (next(5)) {
                case 0: s[at] = c; break;
                case 1: s.erase(at, 1); break;
                case 2: s.insert(at, 1, c); break;
                case 3: {  // drop the line holding `at`
                    const std::size_t b = s.rfind('\n', at);
                    const std::size_t start = b == std::string::npos ? 0 : b + 1;
                    const std::size_t e = s.find('\n', at);
                    s.erase(start, e == std::string::npos ? std::string::npos : e - start + 1);
                    break;
                }
                default: {  // repeat the line holding `at`
                    const std::size_t b = s.rfind('\n', at);
                    const std::size_t start = b == std::string::npos ? 0 : b + 1;
                    const std::size_t e = s.find('\n', at);
                    if (e != std::string::npos) s.insert(start, s.substr(start, e - start + 1));
                }
            }
        }
        const BackupRead r = readBackup(s);
        if (!r.backup) {
            ++refused;
            EXPECT_THAT(r.error,
                        testing::AnyOf(StartsWith("line "), StartsWith("the file is empty")))
                << testing::PrintToString(s);
            continue;
        }
        ++accepted;
        const BackupRead again = readBackup(writeBackup(*r.backup));
        ASSERT_TRUE(again.backup) << again.error;
        EXPECT_EQ(*again.backup, *r.backup);
    }
    // Both outcomes occur, so neither branch above went untested.
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
}

// --- Loading into a connected drive ----------------------------------------

// A drive that holds none of the backup's values (present: nothing read)
// unless a case says so.
struct Connected {
    BackupIdentity identity{0, 0, "MOD-A", false, 47, "1.5"};
    Backup present;
    ParameterCache cache;
    EntryContext drive{0, 1, 1, 0};  // model 0, gear index 1 (ratio 47), one register
    Connected() { cache.pulsePerRev = 1024; }
    RestorePlan plan(const Backup& b, bool force = false) {
        present.identity = identity;
        return planRestore(b, present, cache, drive, force);
    }
};

TEST(RestorePlan, WritesPulsesAndPresetFirstThenTheRest) {
    Connected c;
    const RestorePlan plan = c.plan(sampleBackup());
    ASSERT_FALSE(plan.refused) << testing::PrintToString(plan.problems);
    std::vector<std::string> writes;
    for (const PlannedWrite& w : plan.parameterWrites)
        writes.push_back(std::string(drive::registerDefinition(w.reg).name) + " " +
                         std::to_string(w.value));
    EXPECT_THAT(writes,
                testing::ElementsAre(
                    "pulsePerRev 1024", "preset -2000", "jogStepLenght 100", "deltaSpacePos 523263",
                    "deltaSpaceNeg 400000", "workSpeed 1066", "jogSpeed 800", "acceleration 1000",
                    "deceleration 900", "maxFollErr 1024", "posWinTime 0", "posWin 1",
                    "kpPosLoop 500", "kiPosLoop 60", "startTorqTime 2000", "startTorq 7000",
                    "maxCurr 5000", "kpCurrLoop 200", "kiCurrLoop 60"));
    using S = Selector;
    EXPECT_EQ(plan.selectorWrites, (std::vector<std::pair<S, int>>{{S::countDir, 1},
                                                                   {S::incrementalJog, 0},
                                                                   {S::watchdog, 1},
                                                                   {S::axisTorque, 1},
                                                                   {S::out1, 1},
                                                                   {S::out2, 0},
                                                                   {S::out3, 0}}));
    EXPECT_TRUE(plan.notes.empty());
}

TEST(RestorePlan, AnotherDriveIsRefused) {
    struct Case {
        const char* name;
        BackupIdentity connected;
        bool refusedEvenWithForce;
        const char* problem;
    };
    const Case cases[] = {
        {"another model",
         {0, 1, "MOD-B", false, 47, "1.5"},
         true,
         "the backup is of MOD-A (model 0, layout 0), the drive is MOD-B (model 1, layout 0)"},
        {"another layout",
         {1, 0, "MOD-A", false, 47, "1.5"},
         true,
         "the backup is of MOD-A (model 0, layout 0), the drive is MOD-A (model 0, layout 1)"},
        {"the brake variant",
         {0, 0, "MOD-A", true, 47, "1.5"},
         true,
         "the drive is MOD-A (model 0, layout 0, brake variant)"},
        {"another software",
         {0, 0, "MOD-A", false, 47, "1.6"},
         false,
         "the backup was taken with software 1.5, the drive runs 1.6 (force loads it all the "
         "same)"},
        {"another gear",
         {0, 0, "MOD-A", false, 48, "1.5"},
         false,
         "the backup was taken with gear ratio 47, the drive has 48"},
    };
    for (const Case& k : cases) {
        Connected c;
        c.identity = k.connected;
        const RestorePlan plan = c.plan(sampleBackup());
        EXPECT_TRUE(plan.refused) << k.name;
        EXPECT_TRUE(plan.parameterWrites.empty() && plan.selectorWrites.empty()) << k.name;
        ASSERT_FALSE(plan.problems.empty()) << k.name;
        EXPECT_THAT(plan.problems.front(), HasSubstr(k.problem));
        const RestorePlan forced = c.plan(sampleBackup(), true);
        EXPECT_EQ(forced.refused, k.refusedEvenWithForce) << k.name;
        if (!k.refusedEvenWithForce) {
            EXPECT_EQ(forced.parameterWrites.size(), 19u) << k.name;
            EXPECT_EQ(forced.notes.size(), 1u) << k.name;
        }
    }
}

// Every value is tested before anything is written, against the rules as they
// will be once the backup's pulses per revolution is on the drive.
TEST(RestorePlan, ValuesAreCheckedWithTheBackupsPulsesPerRevolution) {
    Connected c;
    Backup b = sampleBackup();
    b.values[static_cast<std::size_t>(Param::pulsePerRev)] = 512;
    const RestorePlan plan = c.plan(b);
    EXPECT_TRUE(plan.refused);
    EXPECT_TRUE(plan.parameterWrites.empty());
    // Gear index 1: speeds up to 1066 × 512 / 1024 = 533; delta spaces up to
    // (512 − 1) × 512 − 1 = 261631.
    EXPECT_THAT(plan.problems, testing::ElementsAre("delta-pos 523263 is outside 0..261631",
                                                    "delta-neg 400000 is outside 0..261631",
                                                    "work-speed 1066 is outside 0..533",
                                                    "jog-speed 800 is outside 0..533"));
    // With the backup's own 1024 the same values pass although the drive
    // holds 512 now.
    c.cache.pulsePerRev = 512;
    EXPECT_FALSE(c.plan(sampleBackup()).refused);
}

TEST(RestorePlan, OtherReasonsToRefuse) {
    {
        // Auto brake and OUT 2 are one control-word bit.
        Connected c;
        c.identity.brakeVariant = true;
        Backup b = sampleBackup();
        b.identity.brakeVariant = true;
        b.selectors[static_cast<std::size_t>(Selector::axisTorque)].reset();
        b.selectors[static_cast<std::size_t>(Selector::autoBrake)] = 1;  // disabled
        b.selectors[static_cast<std::size_t>(Selector::out2)] = 0;       // yet off
        const RestorePlan plan = c.plan(b);
        EXPECT_TRUE(plan.refused);
        EXPECT_THAT(plan.problems, testing::ElementsAre(HasSubstr("auto-brake and out2 disagree")));
        b.selectors[static_cast<std::size_t>(Selector::out2)] = 1;
        EXPECT_FALSE(c.plan(b).refused);
    }
    {
        // A model-4 drive of layout 1: no current-loop registers, no OUT 1.
        Connected c;
        c.identity = {1, 4, "MOD-G", false, 1, "2.0"};
        c.drive = {4, 0, 2, 1};
        Backup b;
        b.identity = c.identity;
        b.values[static_cast<std::size_t>(Param::kpCurrLoop)] = 100;
        b.values[static_cast<std::size_t>(Param::maxFollErr)] = 1000000;
        b.selectors[static_cast<std::size_t>(Selector::out1)] = 1;
        const RestorePlan plan = c.plan(b, true);
        EXPECT_THAT(plan.problems,
                    testing::ElementsAre("kp-current: the drive has no such register",
                                         "out1 does not exist on the drive"));
    }
    {
        // A drive whose gear index lies outside the table has no speed rule.
        Connected c;
        c.identity = {1, 1, "MOD-B", false, 48, "1.0"};
        c.drive = {1, -1, 2, 1};
        Backup b;
        b.identity = c.identity;
        b.values[static_cast<std::size_t>(Param::jogSpeed)] = 100;
        b.values[static_cast<std::size_t>(Param::posWin)] = 10;
        const RestorePlan plan = c.plan(b, true);
        EXPECT_THAT(plan.problems,
                    testing::ElementsAre("jog-speed 100: the gear ratio is unknown"));
    }
}

// Only what differs from the drive is written; a value the drive holds
// already is neither written nor tested (the drive's own setup loads back
// even where it lies outside the entry rules).
TEST(RestorePlan, OnlyTheDifferencesAreWritten) {
    Connected c;
    Backup b = sampleBackup();
    b.values[static_cast<std::size_t>(Param::jogSpeed)] = 5000;  // beyond 1066
    c.present = b;
    const RestorePlan same = c.plan(b);
    EXPECT_FALSE(same.refused) << testing::PrintToString(same.problems);
    EXPECT_TRUE(same.parameterWrites.empty());
    EXPECT_TRUE(same.selectorWrites.empty());

    c.present.values[static_cast<std::size_t>(Param::kpPosLoop)] = 400;
    c.present.values[static_cast<std::size_t>(Param::deceleration)] = 1000;
    c.present.selectors[static_cast<std::size_t>(Selector::countDir)] = 0;
    const RestorePlan three = c.plan(b);
    ASSERT_FALSE(three.refused);
    std::vector<std::string> writes;
    for (const PlannedWrite& w : three.parameterWrites)
        writes.push_back(std::string(parameterInfo(w.param).cliName) + " " +
                         std::to_string(w.value));
    EXPECT_THAT(writes, testing::ElementsAre("deceleration 900", "kp-position 500"));
    EXPECT_EQ(three.selectorWrites,
              (std::vector<std::pair<Selector, int>>{{Selector::countDir, 1}}));
    // A value that differs is tested: the changed jog speed is refused.
    c.present.values[static_cast<std::size_t>(Param::jogSpeed)] = 800;
    EXPECT_THAT(c.plan(b).problems, testing::ElementsAre("jog-speed 5000 is outside 1..1066"));
}

// A line deleted by hand: refused naming what is missing; forced, what is
// there is loaded and what was not is listed.
TEST(RestorePlan, AMissingLineIsRefusedUnlessForced) {
    Connected c;
    Backup b = sampleBackup();
    b.values[static_cast<std::size_t>(Param::posWin)].reset();
    b.selectors[static_cast<std::size_t>(Selector::watchdog)].reset();
    const RestorePlan plan = c.plan(b);
    EXPECT_TRUE(plan.refused);
    EXPECT_THAT(plan.problems, testing::ElementsAre("the backup lacks position-window, watchdog "
                                                    "(force loads what is there)"));
    const RestorePlan forced = c.plan(b, true);
    EXPECT_FALSE(forced.refused);
    EXPECT_EQ(forced.parameterWrites.size(), 18u);
    EXPECT_THAT(forced.notes, testing::ElementsAre("not in the backup, left as the drive holds "
                                                   "them: position-window, watchdog"));
}

// What a load would refuse, named when the backup is saved: tested with the
// backup's own pulses per revolution and preset.
TEST(RestorePlan, ValuesOutsideTheRulesOfTheBackupsOwnDrive) {
    Backup b = sampleBackup();
    const EntryContext drive{0, 1, 1, 0};
    EXPECT_TRUE(valuesOutsideRules(b, drive).empty());
    b.values[static_cast<std::size_t>(Param::pulsePerRev)] = 4096;
    b.values[static_cast<std::size_t>(Param::acceleration)] = 50;
    EXPECT_THAT(valuesOutsideRules(b, drive),
                testing::ElementsAre("pulses-per-rev 4096 is outside 1..1024",
                                     "acceleration 50 is outside 100..10000"));
}

TEST(BackupFile, AByteOrderMarkIsSkipped) {
    const BackupRead r = readBackup("\xEF\xBB\xBF" + std::string(kSampleText));
    ASSERT_TRUE(r.backup) << r.error;
    EXPECT_EQ(*r.backup, sampleBackup());
    // Only at the start: elsewhere it is garbage.
    std::string inside = kSampleText;
    inside.insert(inside.find("preset"), "\xEF\xBB\xBF");
    EXPECT_FALSE(readBackup(inside).backup);
}

// A drive whose gear ratio is unknown saves "unknown", which reads back.
TEST(BackupFile, AnUnknownGearRatio) {
    Backup b = sampleBackup();
    b.identity.gearRatio = -1;
    const std::string text = writeBackup(b);
    EXPECT_THAT(text, HasSubstr("gear-ratio unknown\n"));
    const BackupRead r = readBackup(text);
    ASSERT_TRUE(r.backup) << r.error;
    EXPECT_EQ(*r.backup, b);
}

}  // namespace
}  // namespace selvane::params
