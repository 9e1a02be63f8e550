// Read-back and the entry procedure against a recording drive: the sequence
// of register writes, commits and reads is what the drive sees; the entries
// are given as the user left them, and the outcome says what each entry and
// the target mark show afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "params/drive_options.h"
#include "params/drive_setup.h"
#include "params/entry.h"
#include "params/verdict.h"
#include "serial/posix_port_driver.h"

namespace selvane::params {

// "jog-speed 1066 (from the drive)" in a failure message.
void PrintTo(const EntryShows& s, std::ostream* os) {
    *os << parameterInfo(s.param).cliName << ' ' << shownText(s)
        << (s.kind == EntryShows::Kind::emptyDefault ? " (empty-entry default)" : "");
}

namespace {

using drive::Reg;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr int32_t kSilentDrive = 0x200C000;  // a transaction that got no reply
constexpr int32_t kRegisterNotAvailable = 1234;

// What an entry shows: the drive's value, a failed read, an empty entry's
// default.
EntryShows held(Param p, int32_t v) { return {p, EntryShows::Kind::fromDrive, v}; }
EntryShows failed(Param p) { return {p, EntryShows::Kind::readFailed, 0}; }
EntryShows defaulted(Param p, int32_t v) { return {p, EntryShows::Kind::emptyDefault, v}; }

// A drive of one layout behind the ParameterIo interface. Every register
// access that reaches the line is logged as "read NAME" / "write NAME VALUE",
// every commit as "store".
class RecordingIo : public ParameterIo {
public:
    explicit RecordingIo(int32_t profile) { map.fill(profile); }

    Result readRegister(Reg r, int32_t& value) override {
        if (!portOpen) return portClosed;
        if (map[r].absent()) return kRegisterNotAvailable;
        log.push_back(std::string("read ") + drive::registerDefinition(r).name);
        if (silent.count(r)) return kSilentDrive;
        value = registers[r];
        return 0;
    }
    Result writeRegister(Reg r, int32_t value) override {
        if (!portOpen) return portClosed;
        if (map[r].absent()) return kRegisterNotAvailable;
        log.push_back(std::string("write ") + drive::registerDefinition(r).name + " " +
                      std::to_string(value));
        if (silent.count(r) || refuses.count(r)) return kSilentDrive;
        // One register keeps the low 16 bits, unsigned.
        registers[r] = map[r].count == 2 ? value : static_cast<int32_t>(value & 0xFFFF);
        return 0;
    }
    // A commit gives the judgement set for it (that of a sound setup unless
    // a case says otherwise), or fails.
    Result storeParameters() override {
        log.push_back("store");
        judgement = storeResult == 0 ? judgementAfterStore : std::nullopt;
        return storeResult;
    }
    std::optional<drive::SetupJudgement> setupJudgement() override { return judgement; }
    Result readSetupJudgement() override {
        log.push_back("alarm");
        judgement = judgementAfterRead;
        return judgement ? 0 : kSilentDrive;
    }

    drive::RegisterMap map;
    std::map<Reg, int32_t> registers;
    std::optional<drive::SetupJudgement> judgement = drive::SetupJudgement{};
    std::optional<drive::SetupJudgement> judgementAfterStore = drive::SetupJudgement{};
    std::optional<drive::SetupJudgement> judgementAfterRead = drive::SetupJudgement{};
    int32_t storeResult = 0;
    std::set<Reg> silent;   // neither reads nor writes are answered
    std::set<Reg> refuses;  // writes are refused, reads answered
    bool portOpen = true;
    std::vector<std::string> log;
};

// A model-0 drive in profile 0 with P = 1024, C = 0, both delta spaces 523263,
// and the cache holding what it has read from it. The entries are those a
// case gives; the procedure asking for any other one is a failure.
struct Bench {
    explicit Bench(int32_t profile = 0, EntryContext context = {0, 0, 1})
        : io(profile), drive(context) {
        setDrive(Reg::pulsePerRev, 1024);
        setDrive(Reg::preset, 0);
        setDrive(Reg::deltaSpacePos, 523263);
        setDrive(Reg::deltaSpaceNeg, 523263);
        setDrive(Reg::jogSpeed, 1066);
        setDrive(Reg::workSpeed, 1066);
        setDrive(Reg::acceleration, 1000);
        setDrive(Reg::posWin, 0);
        setDrive(Reg::target, 0);
        cache.pulsePerRev = 1024;
        cache.deltaSpacePos = cache.deltaSpaceNeg = 523263;
        cache.limitPos = 523263;
        cache.limitNeg = -523263;
        cache.acceleration = 1000;
    }
    void setDrive(Reg r, int32_t v) { io.registers[r] = v; }
    // The user typed t into the entry of p.
    void type(Param p, const std::string& t) { entries[p] = {t, false}; }
    // The entry of p stands as the drive was shown to hold it.
    void asShown(Param p) { entries[p] = {decimalText(cache.value(p)), true}; }
    Entries standing() {
        return [this](Param p) {
            const auto it = entries.find(p);
            if (it != entries.end()) return it->second;
            ADD_FAILURE() << "the entry of " << parameterInfo(p).cliName << " was asked for";
            return Entry{};
        };
    }
    EntryOutcome enter(Param p) { return enterParameter(p, standing(), io, cache, drive); }
    EntryOutcome leave(Param p) {
        return enterParameter(p, standing(), io, cache, drive, Confirmation::leave);
    }

    RecordingIo io;
    ParameterCache cache;
    EntryContext drive;
    std::map<Param, Entry> entries;
};

// One confirmation of one entry: what is sent, what the entries show after.
TEST(EnterParameter, OneEntryWritesCommitsAndReadsBack) {
    struct Case {
        const char* name;
        int32_t profile;
        EntryContext drive;
        Param param;
        const char* typed;
        EntryStatus status;
        std::vector<std::string> log;
        std::vector<EntryShows> shows;
    };
    const Case cases[] = {
        {"empty jog speed gets the gear default",
         0,
         {0, 0, 1},
         Param::jogSpeed,
         "",
         EntryStatus::written,
         {"write jogSpeed 1600", "store", "read jogSpeed"},
         {defaulted(Param::jogSpeed, 1600), held(Param::jogSpeed, 1600)}},
        {"upper speed bound",
         0,
         {0, 0, 1},
         Param::workSpeed,
         "1600",
         EntryStatus::written,
         {"write workSpeed 1600", "store", "read workSpeed"},
         {held(Param::workSpeed, 1600)}},
        {"above it: only read back",
         0,
         {0, 0, 1},
         Param::workSpeed,
         "1601",
         EntryStatus::outOfRange,
         {"read workSpeed"},
         {held(Param::workSpeed, 1066)}},
        {"model 1 gear 3 accepts no speed at P 1024",
         1,
         {1, 3, 2},
         Param::jogSpeed,
         "0",
         EntryStatus::outOfRange,
         {"read jogSpeed"},
         {held(Param::jogSpeed, 1066)}},
        {"empty position window gets 1, then shows the cached value",
         0,
         {0, 0, 1},
         Param::posWin,
         "",
         EntryStatus::written,
         {"write posWin 1", "store", "read posWin"},
         {defaulted(Param::posWin, 1), held(Param::posWin, 1), held(Param::posWin, 1)}},
        {"max following error, two registers",
         1,
         {1, 0, 2},
         Param::maxFollErr,
         "1000000",
         EntryStatus::written,
         {"write maxFollErr 1000000", "store", "read maxFollErr"},
         {held(Param::maxFollErr, 1000000)}},
        {"max following error, one register",
         0,
         {0, 0, 1},
         Param::maxFollErr,
         "65536",
         EntryStatus::outOfRange,
         {"read maxFollErr"},
         {held(Param::maxFollErr, 0)}},
        {"one register at its top",
         0,
         {0, 0, 1},
         Param::maxFollErr,
         "65535",
         EntryStatus::written,
         {"write maxFollErr 65535", "store", "read maxFollErr"},
         {held(Param::maxFollErr, 65535)}},
        {"delta space at the span, with its limit",
         0,
         {0, 0, 1},
         Param::deltaSpacePos,
         "523263",
         EntryStatus::written,
         {"write deltaSpacePos 523263", "store", "read deltaSpacePos"},
         {held(Param::deltaSpacePos, 523263), held(Param::limitPos, 523263)}},
        {"delta space one above",
         0,
         {0, 0, 1},
         Param::deltaSpacePos,
         "523264",
         EntryStatus::outOfRange,
         {"read deltaSpacePos"},
         {held(Param::deltaSpacePos, 523263), held(Param::limitPos, 523263)}},
        {"a limit may lie farther than a delta space",
         0,
         {0, 0, 1},
         Param::limitPos,
         "1048575",
         EntryStatus::written,
         {"write deltaSpacePos 1048575", "store", "read deltaSpacePos"},
         {held(Param::deltaSpacePos, 1048575), held(Param::limitPos, 1048575)}},
        {"but not beyond revRange × P − 1",
         0,
         {0, 0, 1},
         Param::limitPos,
         "1048576",
         EntryStatus::outOfRange,
         {"read deltaSpacePos"},
         {held(Param::deltaSpacePos, 523263), held(Param::limitPos, 523263)}},
        {"negative limit as a distance",
         0,
         {0, 0, 1},
         Param::limitNeg,
         "-10",
         EntryStatus::written,
         {"write deltaSpaceNeg 10", "store", "read deltaSpaceNeg"},
         {held(Param::deltaSpaceNeg, 10), held(Param::limitNeg, -10)}},
        {"absent register: write fails, read-back fails",
         1,
         {1, 0, 2},
         Param::startTorqTime,
         "100",
         EntryStatus::writeFailed,
         {},
         {failed(Param::startTorqTime)}},
        {"no model: nothing written",
         0,
         {-1, 0, 1},
         Param::posWin,
         "5",
         EntryStatus::noRule,
         {"read posWin"},
         {held(Param::posWin, 0), held(Param::posWin, 0)}},
        {"model 4 has no current-loop default",
         1,
         {4, 0, 2},
         Param::kpCurrLoop,
         "",
         EntryStatus::noRule,
         {},
         {failed(Param::kpCurrLoop)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.profile, c.drive);
        b.type(c.param, c.typed);
        const EntryOutcome out = b.enter(c.param);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(b.io.log, c.log);
        EXPECT_THAT(out.display.shows, ElementsAreArray(c.shows));
        EXPECT_FALSE(out.notConverted);
        EXPECT_FALSE(out.display.targetMark);
    }
}

TEST(EnterParameter, LimitsWriteTheirDistanceFromThePreset) {
    Bench b;
    b.setDrive(Reg::preset, 1000);
    b.cache.preset = 1000;
    b.type(Param::limitPos, "1010");
    b.type(Param::limitNeg, "990");
    const EntryOutcome pos = b.enter(Param::limitPos);
    const EntryOutcome neg = b.enter(Param::limitNeg);
    EXPECT_THAT(b.io.log, ElementsAre("write deltaSpacePos 10", "store", "read deltaSpacePos",
                                      "write deltaSpaceNeg 10", "store", "read deltaSpaceNeg"));
    // Both limits show what the delta spaces read back give.
    EXPECT_THAT(pos.display.shows,
                ElementsAre(held(Param::deltaSpacePos, 10), held(Param::limitPos, 1010)));
    EXPECT_THAT(neg.display.shows,
                ElementsAre(held(Param::deltaSpaceNeg, 10), held(Param::limitNeg, 990)));
    EXPECT_EQ(b.cache.limitPos, 1010);
    EXPECT_EQ(b.cache.limitNeg, 990);
}

TEST(EnterParameter, PresetRereadsBothDeltaSpacesAndTheTarget) {
    Bench b;
    b.type(Param::preset, "1000");
    b.cache.target = 524000;  // outside the window of preset 0, inside that of 1000
    b.setDrive(Reg::target, 524000);
    const EntryOutcome out = b.enter(Param::preset);
    EXPECT_EQ(out.status, EntryStatus::written);
    EXPECT_THAT(b.io.log, ElementsAre("write preset 1000", "store", "read preset",
                                      "read deltaSpacePos", "read deltaSpaceNeg", "read target"));
    EXPECT_THAT(out.display.shows,
                ElementsAre(held(Param::preset, 1000), held(Param::deltaSpacePos, 523263),
                            held(Param::limitPos, 524263), held(Param::deltaSpaceNeg, 523263),
                            held(Param::limitNeg, -522263), held(Param::target, 524000)));
    EXPECT_EQ(out.display.targetMark, false);
    // Preset span with model 0: ±1048576 whatever P is.
    b.type(Param::preset, "1048577");
    EXPECT_EQ(b.enter(Param::preset).status, EntryStatus::outOfRange);
    b.type(Param::preset, "-1048576");
    EXPECT_EQ(b.enter(Param::preset).status, EntryStatus::written);
}

// Pulses per revolution out of range: not written, yet the dependents are
// confirmed on their own entries with the old P where the drive did not give
// them (here the texts the window starts with), committed and read back; the
// delta spaces the preset's read-back has just filled are the drive's and
// stay unwritten (their entries are not even asked for); no second commit.
TEST(EnterParameter, PulsesPerRevolutionChainRunsAlsoWhenRefused) {
    for (const char* typed : {"0", "1025"}) {
        SCOPED_TRACE(typed);
        Bench b;
        b.type(Param::pulsePerRev, typed);
        b.type(Param::jogSpeed, "1066");
        b.type(Param::workSpeed, "1066");
        b.type(Param::preset, "0");
        const EntryOutcome out = b.enter(Param::pulsePerRev);
        EXPECT_EQ(out.status, EntryStatus::outOfRange);
        EXPECT_FALSE(out.chainStopped);
        EXPECT_THAT(b.io.log, ElementsAreArray<std::string>(
                                  {"write jogSpeed 1066", "store", "read jogSpeed",
                                   "write workSpeed 1066", "store", "read workSpeed",
                                   "write preset 0", "store", "read preset", "read deltaSpacePos",
                                   "read deltaSpaceNeg", "read target", "read pulsePerRev"}));
        EXPECT_EQ(out.display.last(Param::pulsePerRev), held(Param::pulsePerRev, 1024));
        EXPECT_EQ(out.display.last(Param::deltaSpaceNeg), held(Param::deltaSpaceNeg, 523263));
    }
}

// 1024 → 512 with the jog speed at 1600 (model 0, gear 0): the speed is tested
// against the old P = 1024 and written again.
TEST(EnterParameter, DependentsAreTestedWithTheCacheOfTheirMoment) {
    Bench b;
    b.type(Param::pulsePerRev, "512");
    b.type(Param::jogSpeed, "1600");
    b.type(Param::workSpeed, "1066");
    b.type(Param::preset, "0");
    const EntryOutcome out = b.enter(Param::pulsePerRev);
    ASSERT_GE(b.io.log.size(), 5u);
    EXPECT_THAT(std::vector<std::string>(b.io.log.begin(), b.io.log.begin() + 5),
                ElementsAre("write pulsePerRev 512", "store", "write jogSpeed 1600", "store",
                            "read jogSpeed"));
    EXPECT_EQ(b.io.log.back(), "read pulsePerRev");
    EXPECT_EQ(b.cache.pulsePerRev, 512);
    EXPECT_EQ(out.display.last(Param::pulsePerRev), held(Param::pulsePerRev, 512));
    // Now the cache holds 512: the same speed is refused (0 .. 800).
    b.io.log.clear();
    b.type(Param::jogSpeed, "1600");
    EXPECT_EQ(b.enter(Param::jogSpeed).status, EntryStatus::outOfRange);
    EXPECT_THAT(b.io.log, ElementsAre("read jogSpeed"));
}

// A dependent holding " - - - " stops the chain there with the conversion
// error: no further dependent, no second commit, no read-back of P; the entry
// that did not convert is left as it is.
TEST(EnterParameter, UnconvertibleDependentStopsTheChain) {
    Bench b;
    b.type(Param::pulsePerRev, "1000");
    b.type(Param::jogSpeed, "1066");
    b.type(Param::workSpeed, " - - - ");
    const EntryOutcome out = b.enter(Param::pulsePerRev);
    EXPECT_TRUE(out.chainStopped);
    EXPECT_THAT(b.io.log, ElementsAre("write pulsePerRev 1000", "store", "write jogSpeed 1066",
                                      "store", "read jogSpeed"));
    EXPECT_EQ(out.notConverted, Param::workSpeed);
    EXPECT_EQ(out.message, "' - - - ' is not a valid integer value");
    EXPECT_THAT(out.display.shows, ElementsAre(held(Param::jogSpeed, 1066)));
}

// A dependent that a read-back in the same chain left failed is not the
// drive's value: it stops the chain as a text that does not convert.
TEST(EnterParameter, ADependentWhoseReadBackFailedStopsTheChain) {
    Bench b;
    b.io.silent.insert(Reg::deltaSpacePos);
    b.type(Param::pulsePerRev, "1000");
    b.type(Param::jogSpeed, "1066");
    b.type(Param::workSpeed, "1066");
    b.type(Param::preset, "0");
    const EntryOutcome out = b.enter(Param::pulsePerRev);
    EXPECT_TRUE(out.chainStopped);
    EXPECT_EQ(out.notConverted, Param::deltaSpacePos);
    EXPECT_EQ(out.message, "' - - - ' is not a valid integer value");
    EXPECT_EQ(b.io.log.back(), "read target");  // the preset's read-backs, then nothing
    EXPECT_EQ(out.display.last(Param::deltaSpacePos), failed(Param::deltaSpacePos));
}

TEST(EnterParameter, TextThatIsNotAnIntegerSendsNothing) {
    for (const char* typed : {"-", "1-2", " - - - ", "2147483648", "-2147483649", " 5", "1e3"}) {
        SCOPED_TRACE(typed);
        Bench b;
        b.type(Param::preset, typed);
        const EntryOutcome out = b.enter(Param::preset);
        EXPECT_EQ(out.status, EntryStatus::conversionError);
        EXPECT_TRUE(b.io.log.empty());
        EXPECT_EQ(out.notConverted, Param::preset);
        EXPECT_EQ(out.message, std::string("'") + typed + "' is not a valid integer value");
        EXPECT_TRUE(out.display.shows.empty());  // the entry keeps its text
    }
    // The target entry keeps its text too: the cached value is not put back.
    Bench b;
    b.type(Param::target, "1-2");
    EXPECT_TRUE(b.enter(Param::target).display.shows.empty());
}

TEST(EnterParameter, TargetOutsideTheWindowShowsTheCachedTarget) {
    Bench b;
    b.cache.target = 100;
    b.setDrive(Reg::target, 100);
    b.type(Param::target, "523264");
    const EntryOutcome outside = b.enter(Param::target);
    EXPECT_EQ(outside.status, EntryStatus::outOfRange);
    EXPECT_THAT(b.io.log, ElementsAre("read target"));
    EXPECT_EQ(outside.display.last(Param::target), held(Param::target, 100));
    EXPECT_EQ(outside.display.targetMark, false);
    // Inside: written, and the mark follows the read-back.
    b.type(Param::target, "-523263");
    const EntryOutcome inside = b.enter(Param::target);
    EXPECT_EQ(inside.status, EntryStatus::written);
    EXPECT_EQ(b.cache.target, -523263);
    EXPECT_EQ(inside.display.last(Param::target), held(Param::target, -523263));
    EXPECT_EQ(inside.display.targetMark, false);
    // No model identified: the window is closed, nothing is written.
    Bench none(0, {-1, 0, 1});
    none.type(Param::target, "0");
    const EntryOutcome refused = none.enter(Param::target);
    EXPECT_EQ(refused.status, EntryStatus::noRule);
    EXPECT_THAT(none.io.log, ElementsAre("read target"));
    EXPECT_EQ(refused.display.targetMark, true);
}

// A refused or unanswered write is not committed; the entry returns to the
// drive's value, or shows the failed read when the read-back fails too —
// except the four entries that always show the cached value.
TEST(EnterParameter, FailedWritesAndReadBacks) {
    {
        Bench b;
        b.io.refuses.insert(Reg::jogSpeed);
        b.type(Param::jogSpeed, "1500");
        const EntryOutcome out = b.enter(Param::jogSpeed);
        EXPECT_EQ(out.status, EntryStatus::writeFailed);
        EXPECT_THAT(b.io.log, ElementsAre("write jogSpeed 1500", "read jogSpeed"));
        EXPECT_THAT(out.display.shows, ElementsAre(held(Param::jogSpeed, 1066)));
    }
    {
        Bench b;
        b.io.silent.insert(Reg::jogSpeed);
        b.io.silent.insert(Reg::acceleration);
        b.type(Param::jogSpeed, "1500");
        b.type(Param::acceleration, "2000");
        EXPECT_THAT(b.enter(Param::jogSpeed).display.shows, ElementsAre(failed(Param::jogSpeed)));
        EXPECT_THAT(b.enter(Param::acceleration).display.shows,
                    ElementsAre(failed(Param::acceleration),
                                held(Param::acceleration, 1000)));  // the cached value
        EXPECT_EQ(b.cache.jogSpeed, 0);                             // a failed read changes nothing
    }
    {
        // Port closed: nothing sent, the typed entries stay but in the four
        // that show the cached value; the mark is left alone.
        struct Case {
            Param param;
            const char* typed;
            std::vector<EntryShows> shows;
        };
        const Case cases[] = {
            {Param::jogSpeed, "1500", {}},
            {Param::acceleration, "2000", {held(Param::acceleration, 1000)}},
            {Param::deceleration, "2000", {held(Param::deceleration, 0)}},
            {Param::posWin, "9", {held(Param::posWin, 0)}},
            {Param::target, "5", {held(Param::target, 7)}},
            {Param::limitPos, "100", {}},
        };
        Bench b;
        b.io.portOpen = false;
        b.cache.target = 7;
        for (const Case& c : cases) {
            SCOPED_TRACE(parameterInfo(c.param).cliName);
            b.type(c.param, c.typed);
            const EntryOutcome out = b.enter(c.param);
            EXPECT_THAT(out.display.shows, ElementsAreArray(c.shows));
            EXPECT_FALSE(out.display.targetMark);
        }
        EXPECT_TRUE(b.io.log.empty());
    }
}

TEST(ReadParameter, WhatEachReadShows) {
    Bench b;
    b.setDrive(Reg::jogStepLenght, 100);
    ParameterRead read = readParameter(Param::jogStepLenght, b.io, b.cache, 0);
    EXPECT_EQ(read.result, 0);
    EXPECT_THAT(read.display.shows, ElementsAre(held(Param::jogStepLenght, 100)));

    // A failed delta read: only the delta space shows the failure, its limit
    // is left as it was.
    b.io.silent.insert(Reg::deltaSpacePos);
    read = readParameter(Param::limitPos, b.io, b.cache, 0);
    EXPECT_EQ(read.result, kSilentDrive);
    EXPECT_THAT(read.display.shows, ElementsAre(failed(Param::deltaSpacePos)));
    EXPECT_EQ(b.cache.deltaSpacePos, 523263);

    // A failed target read still judges the old cached target.
    b.io.silent = {Reg::target};
    b.cache.target = 523264;
    read = readParameter(Param::target, b.io, b.cache, 0);
    EXPECT_NE(read.result, 0);
    EXPECT_THAT(read.display.shows, ElementsAre(failed(Param::target)));
    EXPECT_EQ(read.display.targetMark, true);

    // Port closed: nothing changes, the mark is not judged.
    b.io.portOpen = false;
    read = readParameter(Param::target, b.io, b.cache, 0);
    EXPECT_EQ(read.result, portClosed);
    EXPECT_TRUE(read.display.shows.empty());
    EXPECT_FALSE(read.display.targetMark);
}

// The drive's verdict on a written value, case by case. Own mark 0x2000: the
// position window time's in layout 1; 0: a value without a mark.
TEST(Verdict, FromTheJudgementBeforeAndAfter) {
    using J = drive::SetupJudgement;
    const J sound{false, 0};
    const J flagged{true, 0x2000};
    const J otherFlag{true, 0x80};
    const J bitAlone{true, 0};
    struct Case {
        const char* what;
        std::optional<J> before;
        int32_t commit;
        std::optional<J> after;
        uint32_t own;
        Verdict verdict;
    };
    const Case cases[] = {
        {"sound after", sound, 0, sound, 0x2000, Verdict::taken},
        {"sound after, unknown before", std::nullopt, 0, sound, 0, Verdict::taken},
        {"own mark set", sound, 0, flagged, 0x2000, Verdict::refusedMarked},
        {"own mark set, stood before too", flagged, 0, flagged, 0x2000, Verdict::refusedMarked},
        {"no mark, bit 0 new", sound, 0, bitAlone, 0, Verdict::refusedNewInvalid},
        {"no mark, another mark new", sound, 0, otherFlag, 0, Verdict::refusedNewInvalid},
        {"clear own mark, another new", sound, 0, otherFlag, 0x2000, Verdict::refusedNewInvalid},
        {"no mark, the same as before", otherFlag, 0, otherFlag, 0, Verdict::takenAlreadyInvalid},
        {"no mark, a mark appeared", bitAlone, 0, otherFlag, 0, Verdict::refusedNewInvalid},
        {"no mark, a mark cleared", otherFlag, 0, bitAlone, 0, Verdict::takenAlreadyInvalid},
        {"clear own mark, another cleared", J{true, 0x2080}, 0, flagged, 0x80,
         Verdict::takenAlreadyInvalid},
        {"no mark, before unknown", std::nullopt, 0, bitAlone, 0, Verdict::notConfirmedInvalid},
        {"commit failed", sound, kSilentDrive, sound, 0, Verdict::notConfirmed},
        {"alarm or mask read failed", sound, 0, std::nullopt, 0x2000, Verdict::notConfirmed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeWrite(c.before, c.commit, c.after, c.own), c.verdict) << c.what;
}

// The mark of each value in the invalid-parameter mask, from the drive's
// table of marks (layout 1, layout 0); 0 where the value has none.
TEST(Verdict, MarkOfEachValueInBothLayouts) {
    struct Case {
        Param p;
        uint32_t profile1, profile0;
    };
    const Case cases[] = {
        {Param::pulsePerRev, 0x2, 0x2},
        {Param::acceleration, 0x4, 0x80},
        {Param::deceleration, 0x8, 0x100},
        {Param::deltaSpacePos, 0x10, 0x200},
        {Param::limitPos, 0x10, 0x200},
        {Param::deltaSpaceNeg, 0x20, 0x400},
        {Param::limitNeg, 0x20, 0x400},
        {Param::jogSpeed, 0x40, 0x800},
        {Param::workSpeed, 0x80, 0x1000},
        {Param::startTorqTime, 0, 0x2000},
        {Param::maxCurr, 0, 0x20000},
        {Param::startTorq, 0, 0x40000},
        {Param::jogStepLenght, 0x400, 0x100000},
        {Param::preset, 0x200, 0x4000000},
        {Param::kpPosLoop, 0x800, 0},
        {Param::kiPosLoop, 0x1000, 0},
        {Param::posWinTime, 0x2000, 0},
        {Param::maxFollErr, 0x4000, 0},
        {Param::posWin, 0, 0},
        {Param::kpCurrLoop, 0, 0},
        {Param::kiCurrLoop, 0, 0},
        {Param::target, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(markMaskOf(c.p, 1), c.profile1) << parameterInfo(c.p).cliName;
        EXPECT_EQ(markMaskOf(c.p, 0), c.profile0) << parameterInfo(c.p).cliName;
    }
    EXPECT_EQ(markMaskOf(Selector::countDir, 1), 0x100u);
    EXPECT_EQ(markMaskOf(Selector::countDir, 0), 0x4000u);
    EXPECT_EQ(markMaskOf(Selector::watchdog, 1), 0u);
}

// An entry is judged with what the drive said before the write (read first
// when unknown) and after its commit.
TEST(EnterParameter, TheVerdictFollowsTheDrivesJudgement) {
    {
        // The position window has no mark: bit 0 after the commit, new.
        Bench b(1, {1, 2, 2, 1});
        b.io.judgementAfterStore = drive::SetupJudgement{true, 0};
        b.type(Param::posWin, "3000");
        const EntryOutcome out = b.enter(Param::posWin);
        EXPECT_EQ(out.status, EntryStatus::written);
        EXPECT_EQ(out.verdict, Verdict::refusedNewInvalid);
    }
    {
        // The drive was already reporting the same: taken, with a note.
        Bench b(1, {1, 2, 2, 1});
        b.io.judgement = b.io.judgementAfterStore = drive::SetupJudgement{true, 0x80};
        b.type(Param::posWin, "5");
        EXPECT_EQ(b.enter(Param::posWin).verdict, Verdict::takenAlreadyInvalid);
    }
    {
        // Before unknown: the alarm word is read before the write.
        Bench b(1, {1, 2, 2, 1});
        b.io.judgement = std::nullopt;
        b.type(Param::jogStepLenght, "5");
        const EntryOutcome out = b.enter(Param::jogStepLenght);
        EXPECT_THAT(b.io.log,
                    ElementsAre("alarm", "write jogStepLenght 5", "store", "read jogStepLenght"));
        EXPECT_EQ(out.verdict, Verdict::taken);
    }
    {
        // A commit that failed is never taken.
        Bench b(1, {1, 2, 2, 1});
        b.io.storeResult = kSilentDrive;
        b.type(Param::jogStepLenght, "5");
        EXPECT_EQ(b.enter(Param::jogStepLenght).verdict, Verdict::notConfirmed);
    }
}

// Leaving an entry that stands as the drive was shown to hold it sends
// nothing; Enter confirms it all the same; a changed entry is confirmed.
TEST(EnterParameter, LeavingAnEntryAsShownSendsNothing) {
    Bench b;
    for (Param p : {Param::jogSpeed, Param::limitPos, Param::acceleration}) {
        ASSERT_EQ(readParameter(p, b.io, b.cache, 0).result, 0);
        b.io.log.clear();
        b.asShown(p);
        const EntryOutcome out = b.leave(p);
        EXPECT_EQ(out.status, EntryStatus::unchanged) << parameterInfo(p).cliName;
        EXPECT_TRUE(out.display.shows.empty()) << parameterInfo(p).cliName;
    }
    EXPECT_TRUE(b.io.log.empty());
    EXPECT_EQ(b.enter(Param::jogSpeed).status, EntryStatus::written);
    EXPECT_THAT(b.io.log, ElementsAre("write jogSpeed 1066", "store", "read jogSpeed"));
    b.io.log.clear();
    b.type(Param::jogSpeed, "1000");
    EXPECT_EQ(b.leave(Param::jogSpeed).status, EntryStatus::written);
    EXPECT_THAT(b.io.log, ElementsAre("write jogSpeed 1000", "store", "read jogSpeed"));
}

// A new pulses per revolution over dependents the user did not change: only
// it is written and committed; the dependents the drive then marks invalid
// are named (layout 1: work speed 0x80, jog speed 0x40).
TEST(EnterParameter, PulsesPerRevolutionNamesTheDependentsTheDriveRefused) {
    Bench b(1, {1, 2, 2, 1});
    for (Param p : {Param::jogSpeed, Param::workSpeed, Param::preset, Param::deltaSpacePos,
                    Param::deltaSpaceNeg})
        ASSERT_EQ(readParameter(p, b.io, b.cache, 1).result, 0);
    b.io.log.clear();
    b.io.judgementAfterStore = drive::SetupJudgement{true, 0x80 | 0x40};
    // As the command line enters it: the others stand as the drive holds them.
    const EntryOutcome out =
        enterParameter(Param::pulsePerRev, enteredAlone(Param::pulsePerRev, "512", b.cache), b.io,
                       b.cache, b.drive);
    EXPECT_THAT(b.io.log, ElementsAre("write pulsePerRev 512", "store", "read pulsePerRev"));
    EXPECT_EQ(out.verdict, Verdict::refusedNewInvalid);
    EXPECT_THAT(out.dependentsRefused, ElementsAre(Param::jogSpeed, Param::workSpeed));
    EXPECT_TRUE(out.dependentsWritten.empty());
}

// A setup read that fails says which value and what happened, in words.
TEST(DriveSetupRead, FailuresSayWhatHappenedInWords) {
    RecordingIo io(1);
    io.silent = {Reg::jogSpeed};
    serial::PosixPortDriver driver;
    serial::SerialLink serialLink(driver);
    drive::DriveLink link(serialLink);  // never opened: the option reads send nothing
    drive::MotionCommands commands(link, [](uint32_t) {});
    std::atomic<uint16_t> lastControlWord{0};
    DriveOptions options(link, commands, lastControlWord);
    drive::DeviceIdentity identity;
    identity.deviceProfile = 1;
    identity.modelIndex = 1;
    const DriveSetupRead read = readDriveSetup(io, options, identity);
    std::vector<std::string> texts;
    for (const ValueFailure& f : read.failures) texts.push_back(describeFailure(f));
    EXPECT_THAT(texts, testing::Contains("jog-speed: the read failed (no reply or a short "
                                         "reply (fewer bytes than expected))"));
    EXPECT_THAT(texts, testing::Contains("count-direction: the read failed (the port is not "
                                         "open; nothing sent)"));
}

}  // namespace
}  // namespace selvane::params
