// Entry rules, the target window, the constant tables behind them, and how a
// register value becomes a cached value and a field text. Every expected
// number is worked out by hand from the drive's documented tables.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "params/entry_rules.h"
#include "params/parameter_cache.h"
#include "params/target_window.h"

namespace selvane::params {
namespace {

ParameterCache cacheWith(int32_t pulsePerRev, int32_t preset) {
    ParameterCache c;
    c.pulsePerRev = pulsePerRev;
    c.preset = preset;
    return c;
}

struct RuleCase {
    Param param;
    int32_t model;
    int32_t gear;
    int32_t pulsePerRev;
    int32_t preset;
    uint8_t maxFollErrCount;
    const char* emptyText;
    int32_t lower;
    int32_t upper;
};

void expectRule(const RuleCase& c) {
    const EntryContext drive{c.model, c.gear, c.maxFollErrCount};
    const RuleLookup r = entryRule(c.param, cacheWith(c.pulsePerRev, c.preset), drive);
    const std::string where = std::string(parameterInfo(c.param).cliName) +
                              " m=" + std::to_string(c.model) + " g=" + std::to_string(c.gear) +
                              " P=" + std::to_string(c.pulsePerRev) +
                              " C=" + std::to_string(c.preset);
    ASSERT_TRUE(r.rule.has_value()) << where << ": " << r.reason;
    EXPECT_EQ(r.rule->emptyText, c.emptyText) << where;
    EXPECT_EQ(r.rule->lower, c.lower) << where;
    EXPECT_EQ(r.rule->upper, c.upper) << where;
}

// Per model (gear 0, P = 1024, C = 0): the model-dependent defaults and
// bounds, from the model table.
TEST(EntryRules, EveryModelRow) {
    struct Row {
        int32_t m;
        const char* maxPpr;
        int32_t presetSpan;  // maxPulsePerRev × revRange
        int32_t deltaMax;    // (revRange / 2 − 1) × 1024 − 1
        int32_t limitSpan;   // revRange × 1024 − 1
        const char* jogStep;
        const char* maxFollErr;
        const char* kpPos;
        const char* kiPos;
        int32_t accMin, accMax;
    };
    const Row rows[] = {
        {0, "1024", 1048576, 523263, 1048575, "100", "1024", "500", "60", 100, 10000},
        {1, "1024", 1048576, 523263, 1048575, "100", "1024", "400", "100", 100, 10000},
        {2, "1024", 262144, 130047, 262143, "100", "1024", "500", "60", 100, 10000},
        {3, "1024", 262144, 130047, 262143, "100", "1024", "500", "60", 100, 10000},
        {4, "4096", 268435456, 33553407, 67108863, "1000", "50000", "80", "10", 1, 500},
    };
    for (const Row& r : rows) {
        const int32_t maxPpr = std::stoi(r.maxPpr);
        const RuleCase cases[] = {
            {Param::pulsePerRev, r.m, 0, 1024, 0, 1, r.maxPpr, 1, maxPpr},
            {Param::preset, r.m, 0, 1024, 0, 1, "0", -r.presetSpan, r.presetSpan},
            {Param::jogStepLenght, r.m, 0, 1024, 0, 1, r.jogStep, 1, 10000},
            {Param::limitPos, r.m, 0, 1024, 0, 1, "523263", 0, r.limitSpan},
            {Param::limitNeg, r.m, 0, 1024, 0, 1, "-523263", -r.limitSpan, 0},
            {Param::deltaSpacePos, r.m, 0, 1024, 0, 1, "523263", 0, r.deltaMax},
            {Param::deltaSpaceNeg, r.m, 0, 1024, 0, 1, "523263", 0, r.deltaMax},
            {Param::maxFollErr, r.m, 0, 1024, 0, 1, r.maxFollErr, 0, 65535},
            {Param::maxFollErr, r.m, 0, 1024, 0, 2, r.maxFollErr, 0, 1000000},
            {Param::kpPosLoop, r.m, 0, 1024, 0, 1, r.kpPos, 0, 1000},
            {Param::kiPosLoop, r.m, 0, 1024, 0, 1, r.kiPos, 0, 1000},
            {Param::posWinTime, r.m, 0, 1024, 0, 1, "0", 0, 10000},
            {Param::posWin, r.m, 0, 1024, 0, 1, "1", 0, 65535},
            {Param::startTorqTime, r.m, 0, 1024, 0, 1, "2000", 0, 3000},
        };
        for (const RuleCase& c : cases) expectRule(c);
        for (Param p : {Param::acceleration, Param::deceleration}) {
            const auto rule = entryRule(p, cacheWith(1024, 0), {r.m, 0, 1}).rule;
            ASSERT_TRUE(rule);
            EXPECT_EQ(rule->lower, r.accMin) << "m=" << r.m;
            EXPECT_EQ(rule->upper, r.accMax) << "m=" << r.m;
        }
    }
}

// The current-loop and start-torque columns exist for models 0..3 only.
TEST(EntryRules, CurrentLoopColumns) {
    const RuleCase cases[] = {
        {Param::kpCurrLoop, 0, 0, 1024, 0, 1, "200", 0, 1000},
        {Param::kpCurrLoop, 1, 0, 1024, 0, 1, "200", 0, 1000},
        {Param::kpCurrLoop, 2, 0, 1024, 0, 1, "300", 0, 1000},
        {Param::kpCurrLoop, 3, 0, 1024, 0, 1, "60", 0, 1000},
        {Param::kiCurrLoop, 0, 0, 1024, 0, 1, "60", 0, 1000},
        {Param::kiCurrLoop, 1, 0, 1024, 0, 1, "30", 0, 1000},
        {Param::kiCurrLoop, 3, 0, 1024, 0, 1, "60", 0, 1000},
        {Param::maxCurr, 0, 0, 1024, 0, 1, "5000", 10, 5000},
        {Param::maxCurr, 1, 0, 1024, 0, 1, "2000", 10, 2000},
        {Param::maxCurr, 3, 0, 1024, 0, 1, "2000", 10, 2000},
        {Param::startTorq, 0, 0, 1024, 0, 1, "7000", 10, 7000},
        {Param::startTorq, 2, 0, 1024, 0, 1, "4000", 10, 4000},
    };
    for (const RuleCase& c : cases) expectRule(c);
    for (Param p : {Param::kpCurrLoop, Param::kiCurrLoop, Param::maxCurr, Param::startTorq}) {
        const RuleLookup r = entryRule(p, cacheWith(1024, 0), {4, 0, 2});
        EXPECT_FALSE(r.rule) << parameterInfo(p).cliName;
        EXPECT_NE(r.reason.find("model 4 has no"), std::string::npos) << r.reason;
    }
}

// Speeds and acceleration by model and gear, every cell of the gear table
// (zeros included), P = 1024: for models 0..3 P / maxPulsePerRev is 1 and the
// upper bound maxSpeed; for model 4 1 .. maxSpeed.
TEST(EntryRules, EveryGearCell) {
    struct Cell {
        int32_t m, g;
        const char* accDec;
        const char* speed;
        int32_t maxSpeed;
    };
    const Cell cells[] = {
        {0, 0, "1000", "1600", 1600}, {0, 1, "1000", "1066", 1066}, {0, 2, "1000", "1066", 1066},
        {0, 3, "0", "0", 0},          {1, 0, "5000", "4266", 4266}, {1, 1, "2500", "2133", 2133},
        {1, 2, "1000", "1066", 1066}, {1, 3, "500", "0", 0},        {2, 0, "2500", "1024", 1024},
        {2, 1, "0", "0", 0},          {2, 2, "0", "0", 0},          {2, 3, "0", "0", 0},
        {3, 0, "2500", "1024", 1024}, {3, 3, "0", "0", 0},          {4, 0, "10", "2000", 3000},
        {4, 1, "0", "0", 0},          {4, 3, "0", "0", 0},
    };
    for (const Cell& c : cells) {
        const int32_t accMin = c.m == 4 ? 1 : 100;
        const int32_t accMax = c.m == 4 ? 500 : 10000;
        expectRule({Param::acceleration, c.m, c.g, 1024, 0, 1, c.accDec, accMin, accMax});
        expectRule({Param::deceleration, c.m, c.g, 1024, 0, 1, c.accDec, accMin, accMax});
        expectRule({Param::jogSpeed, c.m, c.g, 1024, 0, 1, c.speed, 1, c.maxSpeed});
        expectRule({Param::workSpeed, c.m, c.g, 1024, 0, 1, c.speed, 1, c.maxSpeed});
    }
}

TEST(EntryRules, SpeedsScaleWithPulsesPerRevolution) {
    const RuleCase cases[] = {
        {Param::jogSpeed, 0, 0, 1024, 0, 1, "1600", 1, 1600},
        {Param::jogSpeed, 0, 0, 512, 0, 1, "1600", 0, 800},     // 512 / 1024 = 0
        {Param::workSpeed, 0, 0, 1000, 0, 1, "1600", 0, 1562},  // 1600 × 1000 / 1024
        {Param::jogSpeed, 4, 0, 1, 0, 2, "2000", 1, 3000},      // model 4: whatever P is
        {Param::jogSpeed, 4, 0, 65535, 0, 2, "2000", 1, 3000},
        {Param::jogSpeed, 1, 3, 1024, 0, 1, "0", 1, 0},  // maxSpeed 0: nothing accepted
        {Param::workSpeed, 1, 3, 512, 0, 1, "0", 0, 0},  // only 0
        {Param::jogSpeed, 1, 0, 2048, 0, 1, "4266", 2, 8532},
    };
    for (const RuleCase& c : cases) expectRule(c);
}

// A limit may lie up to revRange × P − 1 from the preset, a delta space only
// up to (revRange / 2 − 1) × P − 1; both follow P and the preset.
TEST(EntryRules, LimitAndDeltaSpans) {
    const RuleCase cases[] = {
        {Param::limitPos, 0, 0, 1024, 0, 1, "523263", 0, 1048575},
        {Param::deltaSpacePos, 0, 0, 1024, 0, 1, "523263", 0, 523263},
        {Param::limitPos, 0, 0, 1024, 1000, 1, "523263", 1000, 1049575},
        {Param::limitNeg, 0, 0, 1024, 1000, 1, "-523263", -1047575, 1000},
        {Param::limitPos, 2, 0, 512, -5000, 1, "523263", -5000, 126071},  // 256 × 512 − 1
        {Param::deltaSpaceNeg, 2, 0, 512, -5000, 1, "523263", 0, 65023},  // 127 × 512 − 1
        {Param::deltaSpacePos, 0, 0, 0, 0, 1, "523263", 0, -1},           // P = 0: none
        // Preset span does not follow P.
        {Param::preset, 0, 0, 1, 0, 1, "0", -1048576, 1048576},
        {Param::preset, 0, 0, 65535, 0, 1, "0", -1048576, 1048576},
    };
    for (const RuleCase& c : cases) expectRule(c);
}

// The drive may report a pulses per revolution or preset that the rules would
// never accept; 32-bit products and sums then wrap exactly as 32-bit
// arithmetic does (65536 × 40000 = 2621440000 = −1673527296 + 2^32).
TEST(EntryRules, ThirtyTwoBitWrapWhereDriveValuesReachIt) {
    const RuleCase cases[] = {
        {Param::limitPos, 4, 0, 40000, 0, 2, "523263", 0, -1673527297},
        {Param::limitNeg, 4, 0, 40000, 0, 2, "-523263", 1673527297, 0},
        // Half the range never overflows: 32767 × 65535 − 1.
        {Param::deltaSpacePos, 4, 0, 65535, 0, 2, "523263", 0, 2147385344},
        // 2147483000 + 1048576 − 1 = 2148531575 = −2146435721 + 2^32.
        {Param::limitPos, 0, 0, 1024, 2147483000, 1, "523263", 2147483000, -2146435721},
    };
    for (const RuleCase& c : cases) expectRule(c);
}

TEST(EntryRules, NoRuleOutsideTheTables) {
    struct Case {
        Param param;
        int32_t model, gear;
        const char* reason;
    };
    const Case cases[] = {
        {Param::posWin, -1, 0, "no drive model is identified"},
        {Param::target, -1, 0, "no drive model is identified"},
        {Param::pulsePerRev, 5, 0, "model index 5 is outside the model table"},
        {Param::kpPosLoop, 15, 0, "model index 15 is outside the model table"},
        {Param::jogSpeed, 1, -1, "the gear ratio is unknown"},
        {Param::acceleration, 0, 4, "gear index 4 is outside the gear table (0..3)"},
        {Param::kiCurrLoop, 4, 0, "model 4 has no kiCurrDefault"},
    };
    for (const Case& c : cases) {
        const RuleLookup r = entryRule(c.param, cacheWith(1024, 0), {c.model, c.gear, 1});
        EXPECT_FALSE(r.rule) << c.reason;
        EXPECT_EQ(r.reason, c.reason);
    }
    // A gear outside the table leaves the rules that do not use it.
    expectRule({Param::posWin, 1, -1, 1024, 0, 1, "1", 0, 65535});
    expectRule({Param::preset, 1, -1, 1024, 0, 1, "0", -1048576, 1048576});
}

TEST(TargetWindow, FromLimitsAndHalfTheRange) {
    struct Case {
        int32_t m, P, C, deltaPos, deltaNeg;
        int32_t lower, upper;
    };
    const Case cases[] = {
        {0, 1024, 0, 523263, 523263, -523263, 523263},                 // the limits lie inside
        {0, 1024, 0, 600000, 600000, -524287, 524287},                 // ±(512 × 1024 − 1)
        {0, 1024, 5000, 600000, 600000, -519287, 529287},              // moves with the preset
        {2, 1024, 0, 523263, 523263, -131071, 131071},                 // h × P = 131072
        {0, 1024, 0, 100, 200, -200, 100},                             // limits narrower
        {4, 65535, 0, INT32_MAX, INT32_MAX, -2147450879, 2147450879},  // 32768 × 65535
        // A preset near the top: C + h × P − 1 wraps below the lower bound.
        {0, 1024, 2147483000, 0, 0, 2147483000, -2146960009},
    };
    for (const Case& c : cases) {
        ParameterCache cache = cacheWith(c.P, c.C);
        storeRead(cache, Param::deltaSpacePos, c.deltaPos);
        storeRead(cache, Param::deltaSpaceNeg, c.deltaNeg);
        const TargetWindow w = targetWindow(cache, c.m);
        EXPECT_FALSE(w.closed);
        EXPECT_EQ(w.lower, c.lower) << "m=" << c.m << " C=" << c.C;
        EXPECT_EQ(w.upper, c.upper) << "m=" << c.m << " C=" << c.C;
        // Both bounds included, nothing beyond them; an empty window holds nothing.
        const bool open = c.lower <= c.upper;
        EXPECT_EQ(w(c.lower), open);
        EXPECT_EQ(w(c.upper), open);
        EXPECT_FALSE(c.upper < INT32_MAX && w(c.upper + 1));
        EXPECT_FALSE(c.lower > INT32_MIN && w(c.lower - 1));
        // The target rule is this window.
        const auto rule = entryRule(Param::target, cache, {c.m, 0, 1}).rule;
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->lower, c.lower);
        EXPECT_EQ(rule->upper, c.upper);
    }
    ParameterCache cache = cacheWith(1024, 0);
    storeRead(cache, Param::deltaSpacePos, 523263);
    storeRead(cache, Param::deltaSpaceNeg, 523263);
    EXPECT_TRUE(targetWindow(cache, 0)(523263));
    EXPECT_FALSE(targetWindow(cache, 0)(523264));
    for (int32_t m : {-1, 5}) {
        const TargetWindow closed = targetWindow(cache, m);
        EXPECT_TRUE(closed.closed);
        for (int32_t t : {0, 1, -1, INT32_MIN, INT32_MAX}) EXPECT_FALSE(closed(t)) << m;
    }
}

TEST(ParameterCache, DeltaSpacesGiveTheLimitsWithThePresetOfTheirRead) {
    ParameterCache c = cacheWith(1024, 1000);
    storeRead(c, Param::deltaSpacePos, 523263);
    storeRead(c, Param::deltaSpaceNeg, 523263);
    EXPECT_EQ(c.limitPos, 524263);
    EXPECT_EQ(c.limitNeg, -522263);
    EXPECT_EQ(decimalText(c.limitNeg), "-522263");
    // A later preset moves nothing until the delta spaces are read again.
    storeRead(c, Param::preset, 0);
    EXPECT_EQ(c.limitPos, 524263);
    storeRead(c, Param::deltaSpacePos, 523263);
    EXPECT_EQ(c.limitPos, 523263);
    // 32-bit wrap at the ends of the range.
    c.preset = INT32_MAX;
    storeRead(c, Param::deltaSpacePos, 1);
    EXPECT_EQ(c.limitPos, INT32_MIN);
    // Each row has its own member.
    ParameterCache d;
    for (int i = 0; i < paramCount; ++i) d.value(static_cast<Param>(i)) = i + 1;
    for (int i = 0; i < paramCount; ++i) EXPECT_EQ(d.value(static_cast<Param>(i)), i + 1);
    EXPECT_EQ(d.pulsePerRev, 2);
    EXPECT_EQ(d.limitPos, 5);
    EXPECT_EQ(d.kiCurrLoop, 22);
}

TEST(ParameterCache, RegisterValuesAndTheirText) {
    struct Case {
        std::array<uint8_t, 4> data;
        std::size_t size;
        uint8_t count;
        std::optional<int32_t> value;
        const char* text;
    };
    const Case cases[] = {
        {{0xFF, 0xFF}, 2, 1, 65535, "65535"},        // one register: unsigned
        {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 2, -1, "-1"},  // two: signed
        {{0x00, 0x0F, 0x42, 0x40}, 4, 2, 1000000, "1000000"},
        {{0xFF, 0xF8, 0x04, 0x01}, 4, 2, -523263, "-523263"},
        {{0x80, 0x00, 0x00, 0x00}, 4, 2, INT32_MIN, "-2147483648"},
        {{0x04, 0x00, 0xAA, 0xBB}, 4, 1, 1024, "1024"},  // max following error, one register
        {{0x00, 0x00}, 2, 1, 0, "0"},
        {{0x12, 0x34}, 2, 0, 0x1234, "4660"},  // a count of 0 is not 2: one register
        {{0x00}, 1, 1, std::nullopt, ""},
        {{0x00, 0x01, 0x02}, 3, 2, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto v = registerValue(std::span(c.data.data(), c.size), c.count);
        EXPECT_EQ(v, c.value) << c.text;
        if (v) {
            EXPECT_EQ(decimalText(*v), c.text);
        }
    }
}

}  // namespace
}  // namespace selvane::params
