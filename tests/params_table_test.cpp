// The parameter table and the selectors as the drive's documentation lists
// them, the option decoding from the control word, and what each page reads.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "params/page_reads.h"
#include "params/parameter_table.h"
#include "params/selectors.h"

namespace selvane::params {
namespace {

TEST(ParameterTable, EveryRowAsDocumented) {
    struct Row {
        Param param;
        const char* field;
        int page;
        const char* reg;  // "" for the limit switches
        ValueForm form;
        const char* initial;
        const char* mark;  // "" when none
        ConfirmKey key;
        const char* cli;
    };
    using F = ValueForm;
    constexpr auto up = ConfirmKey::keyUp;
    const Row rows[] = {
        {Param::target, "Edit_target", 2, "target", F::s32, "0", "Circle38", up, "target"},
        {Param::pulsePerRev, "Edit_pulsePerRev", 3, "pulsePerRev", F::u16, "1024",
         "Circle_DmDistGiro", up, "pulses-per-rev"},
        {Param::preset, "Edit_preset", 3, "preset", F::s32, "0", "Circle_DmPresetVal", up,
         "preset"},
        {Param::jogStepLenght, "Edit_jogStepLenght", 3, "jogStepLenght", F::u16, "100",
         "Circle_DmJogVal", up, "jog-step"},
        {Param::limitPos, "Edit_limit1", 3, "", F::s32, "523263", "", up, "limit-pos"},
        {Param::limitNeg, "Edit_limit0", 3, "", F::s32, "-523263", "", up, "limit-neg"},
        {Param::deltaSpacePos, "Edit_deltaSpacePos", 3, "deltaSpacePos", F::s32, "523263",
         "Circle_DmDeltaP", up, "delta-pos"},
        {Param::deltaSpaceNeg, "Edit_deltaSpaceNeg", 3, "deltaSpaceNeg", F::s32, "523263",
         "Circle_DmDeltaN", up, "delta-neg"},
        {Param::workSpeed, "Edit_workSpeed", 3, "workSpeed", F::u16, "1066", "Circle_DmVelFeed", up,
         "work-speed"},
        {Param::jogSpeed, "Edit_jogSpeed", 3, "jogSpeed", F::u16, "1066", "Circle_DmVelJog", up,
         "jog-speed"},
        {Param::acceleration, "Edit_acceleration", 3, "acceleration", F::u16, "1000",
         "Circle_DmAccel", up, "acceleration"},
        {Param::deceleration, "Edit_deceleration", 3, "deceleration", F::u16, "1000",
         "Circle_DmDecel", up, "deceleration"},
        {Param::maxFollErr, "Edit_maxFollErr", 4, "maxFollErr", F::s32TwoU16One, "1024",
         "Circle_DmMaxFollErr", ConfirmKey::keyDown, "max-following-error"},
        {Param::posWinTime, "Edit_posWinTime", 4, "posWinTime", F::u16, "0", "Circle_DmTollTime",
         up, "position-window-time"},
        {Param::posWin, "Edit_posWin", 4, "posWin", F::u16, "0", "", up, "position-window"},
        {Param::kpPosLoop, "Edit_kpPosLoop", 4, "kpPosLoop", F::u16, "400", "Circle_DmKp", up,
         "kp-position"},
        {Param::kiPosLoop, "Edit_kiPosLoop", 4, "kiPosLoop", F::u16, "100", "Circle_DmKi", up,
         "ki-position"},
        {Param::startTorqTime, "Edit_startTorqTime", 4, "startTorqTime", F::u16, "2000",
         "Circle_DmTimeCorrSpunto", up, "start-torque-time"},
        {Param::startTorq, "Edit_startTorq", 4, "startTorq", F::u16, "4000", "Circle_DmCorrSpunto",
         up, "start-torque"},
        {Param::maxCurr, "Edit_maxCurr", 4, "maxCurr", F::u16, "2000", "Circle_DmCorrMax", up,
         "max-current"},
        {Param::kpCurrLoop, "Edit_kpCurrLoop", 4, "kpCurrLoop", F::u16, "200", "", up,
         "kp-current"},
        {Param::kiCurrLoop, "Edit_kiCurrLoop", 4, "kiCurrLoop", F::u16, "30", "", up, "ki-current"},
    };
    ASSERT_EQ(std::size(rows), parameterTable().size());
    for (const Row& r : rows) {
        const ParameterInfo& info = parameterInfo(r.param);
        EXPECT_STREQ(ui::controlInfo(info.field).name, r.field);
        EXPECT_EQ(info.page, r.page) << r.cli;
        EXPECT_EQ(info.reg ? drive::registerDefinition(*info.reg).name : std::string(), r.reg)
            << r.cli;
        EXPECT_EQ(info.form, r.form) << r.cli;
        EXPECT_STREQ(info.initialText, r.initial) << r.cli;
        EXPECT_EQ(info.mark ? ui::controlInfo(*info.mark).name : std::string(), r.mark) << r.cli;
        EXPECT_EQ(info.key, r.key) << r.cli;
        EXPECT_STREQ(info.cliName, r.cli);
        EXPECT_EQ(paramByCliName(r.cli), r.param);
        EXPECT_EQ(paramByField(*ui::controlByName(r.field)), r.param);
    }
    // The limit switches are written and read as their delta spaces.
    EXPECT_EQ(parameterInfo(Param::limitPos).storedAs, Param::deltaSpacePos);
    EXPECT_EQ(parameterInfo(Param::limitNeg).storedAs, Param::deltaSpaceNeg);
    EXPECT_EQ(paramByCliName("no-such"), std::nullopt);
}

TEST(Selectors, NamesControlsAndWords) {
    struct Row {
        Selector s;
        const char* control;
        int page;
        const char* cli;
        const char* item0;
        const char* item1;
    };
    const Row rows[] = {
        {Selector::countDir, "ComboEdit_countDir", 3, "count-direction", "cw", "ccw"},
        {Selector::incrementalJog, "ComboEdit_incremental", 3, "incremental-jog", "off", "on"},
        {Selector::watchdog, "ComboEdit_watchdog", 4, "watchdog", "off", "on"},
        {Selector::autoBrake, "ComboEdit_disabilitaFreno", 4, "auto-brake", "enabled", "disabled"},
        {Selector::axisTorque, "ComboEdit_Coppia", 4, "axis-torque", "released", "active"},
        {Selector::out1, "ComboEdit_out1", 8, "out1", "off", "on"},
        {Selector::out2, "ComboEdit_out2", 8, "out2", "off", "on"},
        {Selector::out3, "ComboEdit_out3", 8, "out3", "off", "on"},
    };
    for (const Row& r : rows) {
        const SelectorInfo& info = selectorInfo(r.s);
        EXPECT_STREQ(ui::controlInfo(info.control).name, r.control);
        EXPECT_EQ(info.page, r.page) << r.cli;
        EXPECT_EQ(selectorByCliName(r.cli), r.s);
        EXPECT_EQ(selectorItemByWord(r.s, r.item0), 0) << r.cli;
        EXPECT_EQ(selectorItemByWord(r.s, r.item1), 1) << r.cli;
        EXPECT_EQ(selectorItemByWord(r.s, "ON"), std::nullopt) << r.cli;  // lower case only
    }
}

// Control-word masks of the two layouts: incremental jog bit 4, watchdog 8,
// brake 14, torque 12, OUT 1 13, OUT 2 14 and OUT 3 15 in profile 0 only;
// torque polarity 1 in profile 1.
constexpr OptionMasks kProfile0{0x0010, 0x0100, 0x4000, 0x1000, 0x2000, 0x4000, 0x8000, 0};
constexpr OptionMasks kProfile1{0x0010, 0x0100, 0x4000, 0x1000, 0x2000, 0, 0, 1};

TEST(Selectors, DecodedFromTheControlWord) {
    struct Case {
        uint16_t w;
        bool profile1;
        int incremental, watchdog, autoBrake, torque;
    };
    const Case cases[] = {
        {0x0000, false, 0, 0, 0, 0},
        {0x0000, true, 0, 0, 0, 1},  // profile 1: bit 12 clear is
                                     // ACTIVE
        {0x1000, false, 0, 0, 0, 1},
        {0x1000, true, 0, 0, 0, 0},
        {0x0010, false, 1, 0, 0, 0},
        {0x0100, false, 0, 1, 0, 0},
        {0x4000, false, 0, 0, 1, 0},  // bit 14 set: auto brake
                                      // DISABLED
        {0xFFEF, true, 0, 1, 1, 0},
        {0x5084, true, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const OptionMasks& m = c.profile1 ? kProfile1 : kProfile0;
        EXPECT_EQ(incrementalJogItem(c.w, m), c.incremental) << std::hex << c.w;
        EXPECT_EQ(watchdogItem(c.w, m), c.watchdog) << std::hex << c.w;
        EXPECT_EQ(autoBrakeItem(c.w, m), c.autoBrake) << std::hex << c.w;
        EXPECT_EQ(axisTorqueItem(c.w, m), c.torque) << std::hex << c.w;
    }
    // Counting direction: any non-zero value in either byte is CCW.
    for (auto [v, item] : {std::pair<uint16_t, int>{0, 0}, {1, 1}, {0x0100, 1}, {0xFFFF, 1}})
        EXPECT_EQ(countDirItem(v), item) << v;
}

TEST(Selectors, OutputsByModel) {
    struct Case {
        int32_t model;
        bool profile1;
        uint16_t w;
        Outputs previous;
        Outputs expected;
        bool reads;
    };
    const Case cases[] = {
        {0, false, 0xE000, {}, {true, true, true}, true},
        {0, false, 0x4000, {}, {false, true, false}, true},  // auto brake disabled = OUT 2 on
        {0, false, 0x0000, {true, true, true}, {}, true},
        {1, true, 0xE000, {false, true, true}, {true, false, true}, true},  // out3 as it was
        {1, false, 0xE000, {}, {true, true, false}, true},
        {2, false, 0xE000, {true, true, true}, {}, false},  // nothing read, all off
        {4, true, 0xFFFF, {true, true, true}, {}, false},
        {-1, false, 0xFFFF, {true, true, true}, {}, false},
    };
    for (const Case& c : cases) {
        const OptionMasks& m = c.profile1 ? kProfile1 : kProfile0;
        EXPECT_EQ(outputsReadControlWord(c.model), c.reads) << c.model;
        EXPECT_EQ(decodeOutputs(c.model, c.w, m, c.previous), c.expected)
            << "model " << c.model << " w " << std::hex << c.w;
    }
}

TEST(Selectors, ShownByModelAndBrakeVariant) {
    struct Case {
        int32_t model;
        bool brake;
        std::set<Selector> shown;
    };
    using S = Selector;
    const std::set<S> always{S::countDir, S::incrementalJog, S::watchdog};
    auto with = [&](std::initializer_list<S> more) {
        std::set<S> s = always;
        s.insert(more);
        return s;
    };
    const Case cases[] = {
        {0, false, with({S::axisTorque, S::out1, S::out2, S::out3})},
        {0, true, with({S::autoBrake, S::out1, S::out2, S::out3})},
        {1, true, with({S::autoBrake, S::out1})},
        {1, false, with({S::axisTorque, S::out1})},
        {2, false, with({S::axisTorque})},
        {4, false, with({S::axisTorque})},
    };
    for (const Case& c : cases)
        for (const SelectorInfo& info : selectorTable())
            EXPECT_EQ(selectorShown(info.selector, c.model, c.brake),
                      c.shown.count(info.selector) == 1)
                << info.cliName << " model " << c.model << " brake " << c.brake;
}

TEST(PageReads, InTheOrderOfEachPage) {
    using K = PageRead::Kind;
    auto p = [](Param x) { return PageRead{K::parameter, x}; };
    auto s = [](K k) { return PageRead{k, Param::target}; };
    const std::vector<PageRead> page3{
        p(Param::pulsePerRev),   p(Param::preset),       p(Param::acceleration),
        p(Param::deceleration),  s(K::countDir),         p(Param::deltaSpacePos),
        p(Param::deltaSpaceNeg), p(Param::workSpeed),    p(Param::jogSpeed),
        s(K::incrementalJog),    p(Param::jogStepLenght)};
    const std::vector<PageRead> page4{
        p(Param::maxFollErr), p(Param::posWin),     p(Param::posWinTime), p(Param::kpPosLoop),
        p(Param::kiPosLoop),  p(Param::maxCurr),    p(Param::startTorq),  p(Param::startTorqTime),
        p(Param::kpCurrLoop), p(Param::kiCurrLoop), s(K::watchdog),       s(K::autoBrake),
        s(K::axisTorque)};
    const std::vector<PageRead> windowOnly{p(Param::pulsePerRev), p(Param::preset),
                                           p(Param::deltaSpacePos), p(Param::deltaSpaceNeg)};
    EXPECT_EQ(pageReads(3), page3);
    EXPECT_EQ(pageReads(4), page4);
    EXPECT_EQ(pageReads(8), std::vector<PageRead>{s(K::outputs)});
    for (int page : {1, 2, 5, 6, 7, 0}) EXPECT_EQ(pageReads(page), windowOnly) << page;
}

}  // namespace
}  // namespace selvane::params
