#include "params/parameter_table.h"

#include <array>

namespace selvane::params {
namespace {

using C = ui::Control;
using R = drive::Reg;
using M = ModelColumn;
using G = GearColumn;
using K = RangeKind;
using F = ValueForm;

constexpr EmptyTextRule text(const char* fixed) {
    return {EmptyTextSource::fixed, fixed, M::maxPulsePerRev, G::accDecDefault};
}
constexpr EmptyTextRule text(M column) {
    return {EmptyTextSource::model, nullptr, column, G::accDecDefault};
}
constexpr EmptyTextRule text(G column) {
    return {EmptyTextSource::gear, nullptr, M::maxPulsePerRev, column};
}
constexpr RangeRule range(K kind) { return {kind, 0, 0, M::maxPulsePerRev}; }
constexpr RangeRule range(int32_t lower, int32_t upper) {
    return {K::fixed, lower, upper, M::maxPulsePerRev};
}
constexpr RangeRule range(int32_t lower, M upperColumn) {
    return {K::toModel, lower, 0, upperColumn};
}

constexpr auto up = ConfirmKey::keyUp;
constexpr auto down = ConfirmKey::keyDown;
constexpr std::optional<C> noMark = std::nullopt;
constexpr std::optional<R> noReg = std::nullopt;

// clang-format off
constexpr std::array<ParameterInfo, paramCount> kTable{{
//   row                    cli name               cache name       field                 page register          stored as              value        initial    mark                       key   empty-field text            accepted range                backup
    {Param::target,        "target",              "target",        C::Edit_target,        2, R::target,        Param::target,        F::s32,          "0",       C::Circle38,               up,   text("0"),                  range(K::targetWindow),       false},
    {Param::pulsePerRev,   "pulses-per-rev",      "pulsePerRev",   C::Edit_pulsePerRev,   3, R::pulsePerRev,   Param::pulsePerRev,   F::u16,          "1024",    C::Circle_DmDistGiro,      up,   text(M::maxPulsePerRev),    range(K::pulsePerRev),        true},
    {Param::preset,        "preset",              "preset",        C::Edit_preset,        3, R::preset,        Param::preset,        F::s32,          "0",       C::Circle_DmPresetVal,     up,   text("0"),                  range(K::preset),             true},
    {Param::jogStepLenght, "jog-step",            "jogStepLenght", C::Edit_jogStepLenght, 3, R::jogStepLenght, Param::jogStepLenght, F::u16,          "100",     C::Circle_DmJogVal,        up,   text(M::jogStepDefault),    range(1, 10000),              true},
    {Param::limitPos,      "limit-pos",           "limitPos",      C::Edit_limit1,        3, noReg,            Param::deltaSpacePos, F::s32,          "523263",  noMark,                    up,   text("523263"),             range(K::limitPos),           false},
    {Param::limitNeg,      "limit-neg",           "limitNeg",      C::Edit_limit0,        3, noReg,            Param::deltaSpaceNeg, F::s32,          "-523263", noMark,                    up,   text("-523263"),            range(K::limitNeg),           false},
    {Param::deltaSpacePos, "delta-pos",           "deltaSpacePos", C::Edit_deltaSpacePos, 3, R::deltaSpacePos, Param::deltaSpacePos, F::s32,          "523263",  C::Circle_DmDeltaP,        up,   text("523263"),             range(K::deltaSpace),         true},
    {Param::deltaSpaceNeg, "delta-neg",           "deltaSpaceNeg", C::Edit_deltaSpaceNeg, 3, R::deltaSpaceNeg, Param::deltaSpaceNeg, F::s32,          "523263",  C::Circle_DmDeltaN,        up,   text("523263"),             range(K::deltaSpace),         true},
    {Param::workSpeed,     "work-speed",          "workSpeed",     C::Edit_workSpeed,     3, R::workSpeed,     Param::workSpeed,     F::u16,          "1066",    C::Circle_DmVelFeed,       up,   text(G::speedDefault),      range(K::speed),              true},
    {Param::jogSpeed,      "jog-speed",           "jogSpeed",      C::Edit_jogSpeed,      3, R::jogSpeed,      Param::jogSpeed,      F::u16,          "1066",    C::Circle_DmVelJog,        up,   text(G::speedDefault),      range(K::speed),              true},
    {Param::acceleration,  "acceleration",        "acceleration",  C::Edit_acceleration,  3, R::acceleration,  Param::acceleration,  F::u16,          "1000",    C::Circle_DmAccel,         up,   text(G::accDecDefault),     range(K::accDec),             true},
    {Param::deceleration,  "deceleration",        "deceleration",  C::Edit_deceleration,  3, R::deceleration,  Param::deceleration,  F::u16,          "1000",    C::Circle_DmDecel,         up,   text(G::accDecDefault),     range(K::accDec),             true},
    {Param::maxFollErr,    "max-following-error", "maxFollErr",    C::Edit_maxFollErr,    4, R::maxFollErr,    Param::maxFollErr,    F::s32TwoU16One, "1024",    C::Circle_DmMaxFollErr,    down, text(M::maxFollErrDefault), range(K::maxFollErr),         true},
    {Param::posWinTime,    "position-window-time","posWinTime",    C::Edit_posWinTime,    4, R::posWinTime,    Param::posWinTime,    F::u16,          "0",       C::Circle_DmTollTime,      up,   text("0"),                  range(0, 10000),              true},
    {Param::posWin,        "position-window",     "posWin",        C::Edit_posWin,        4, R::posWin,        Param::posWin,        F::u16,          "0",       noMark,                    up,   text("1"),                  range(0, 65535),              true},
    {Param::kpPosLoop,     "kp-position",         "kpPosLoop",     C::Edit_kpPosLoop,     4, R::kpPosLoop,     Param::kpPosLoop,     F::u16,          "400",     C::Circle_DmKp,            up,   text(M::kpPosDefault),      range(0, 1000),               true},
    {Param::kiPosLoop,     "ki-position",         "kiPosLoop",     C::Edit_kiPosLoop,     4, R::kiPosLoop,     Param::kiPosLoop,     F::u16,          "100",     C::Circle_DmKi,            up,   text(M::kiPosDefault),      range(0, 1000),               true},
    {Param::startTorqTime, "start-torque-time",   "startTorqTime", C::Edit_startTorqTime, 4, R::startTorqTime, Param::startTorqTime, F::u16,          "2000",    C::Circle_DmTimeCorrSpunto, up,  text("2000"),               range(0, 3000),               true},
    {Param::startTorq,     "start-torque",        "startTorq",     C::Edit_startTorq,     4, R::startTorq,     Param::startTorq,     F::u16,          "4000",    C::Circle_DmCorrSpunto,    up,   text(M::startTorqDefault),  range(10, M::startTorqMax),   true},
    {Param::maxCurr,       "max-current",         "maxCurr",       C::Edit_maxCurr,       4, R::maxCurr,       Param::maxCurr,       F::u16,          "2000",    C::Circle_DmCorrMax,       up,   text(M::maxCurrDefault),    range(10, M::maxCurrMax),     true},
    {Param::kpCurrLoop,    "kp-current",          "kpCurrLoop",    C::Edit_kpCurrLoop,    4, R::kpCurrLoop,    Param::kpCurrLoop,    F::u16,          "200",     noMark,                    up,   text(M::kpCurrDefault),     range(0, 1000),               true},
    {Param::kiCurrLoop,    "ki-current",          "kiCurrLoop",    C::Edit_kiCurrLoop,    4, R::kiCurrLoop,    Param::kiCurrLoop,    F::u16,          "30",      noMark,                    up,   text(M::kiCurrDefault),     range(0, 1000),               true},
}};
// clang-format on

constexpr bool tableInRowOrder() {
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (static_cast<std::size_t>(kTable[i].param) != i) return false;
    return true;
}
static_assert(tableInRowOrder(), "one row per parameter, in the order of Param");

}  // namespace

const ParameterInfo& parameterInfo(Param p) { return kTable[static_cast<std::size_t>(p)]; }

std::span<const ParameterInfo> parameterTable() { return kTable; }

std::optional<Param> paramByCliName(std::string_view name) {
    for (const ParameterInfo& info : kTable)
        if (name == info.cliName) return info.param;
    return std::nullopt;
}

std::optional<Param> paramByField(ui::Control field) {
    for (const ParameterInfo& info : kTable)
        if (info.field == field) return info.param;
    return std::nullopt;
}

}  // namespace selvane::params
