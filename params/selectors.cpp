#include "params/selectors.h"

#include <array>

namespace selvane::params {
namespace {

using C = ui::Control;

// clang-format off
constexpr std::array<SelectorInfo, selectorCount> kSelectors{{
    {Selector::countDir,       "count-direction", C::ComboEdit_countDir,        3, {"cw", "ccw"}},
    {Selector::incrementalJog, "incremental-jog", C::ComboEdit_incremental,     3, {"off", "on"}},
    {Selector::watchdog,       "watchdog",        C::ComboEdit_watchdog,        4, {"off", "on"}},
    {Selector::autoBrake,      "auto-brake",      C::ComboEdit_disabilitaFreno, 4, {"enabled", "disabled"}},
    {Selector::axisTorque,     "axis-torque",     C::ComboEdit_Coppia,          4, {"released", "active"}},
    {Selector::out1,           "out1",            C::ComboEdit_out1,            8, {"off", "on"}},
    {Selector::out2,           "out2",            C::ComboEdit_out2,            8, {"off", "on"}},
    {Selector::out3,           "out3",            C::ComboEdit_out3,            8, {"off", "on"}},
}};
// clang-format on

bool allBits(uint16_t w, uint16_t mask) { return (w & mask) == mask; }
bool anyBit(uint16_t w, uint16_t mask) { return (w & mask) != 0; }

}  // namespace

const SelectorInfo& selectorInfo(Selector s) { return kSelectors[static_cast<std::size_t>(s)]; }

std::span<const SelectorInfo> selectorTable() { return kSelectors; }

std::optional<Selector> selectorByCliName(std::string_view name) {
    for (const SelectorInfo& info : kSelectors)
        if (name == info.cliName) return info.selector;
    return std::nullopt;
}

std::optional<int> selectorItemByWord(Selector s, std::string_view word) {
    const SelectorInfo& info = selectorInfo(s);
    for (int i = 0; i < 2; ++i)
        if (word == info.words[i]) return i;
    return std::nullopt;
}

bool selectorShown(Selector s, int32_t modelIndex, bool brakeVariant) {
    switch (s) {
        case Selector::autoBrake: return brakeVariant;
        case Selector::axisTorque: return !brakeVariant;
        case Selector::out1: return modelIndex == 0 || modelIndex == 1;
        case Selector::out2:
        case Selector::out3: return modelIndex == 0;
        default: return true;
    }
}

int countDirItem(uint16_t countDirValue) { return countDirValue != 0 ? 1 : 0; }

int incrementalJogItem(uint16_t w, const OptionMasks& m) { return anyBit(w, m.incrementalJog); }

int watchdogItem(uint16_t w, const OptionMasks& m) { return allBits(w, m.watchdogOn); }

int autoBrakeItem(uint16_t w, const OptionMasks& m) { return allBits(w, m.brakeEnabled); }

int axisTorqueItem(uint16_t w, const OptionMasks& m) {
    return ((w & m.torqueActive) >> 12) ^ m.torquePolarity;
}

bool outputsReadControlWord(int32_t modelIndex) { return modelIndex == 0 || modelIndex == 1; }

Outputs decodeOutputs(int32_t modelIndex, uint16_t w, const OptionMasks& m, Outputs previous) {
    Outputs o;
    if (!outputsReadControlWord(modelIndex)) return o;
    o.out1 = anyBit(w, m.out1);
    o.out2 = anyBit(w, m.out2);
    o.out3 = modelIndex == 0 ? anyBit(w, m.out3) : previous.out3;
    return o;
}

}  // namespace selvane::params
