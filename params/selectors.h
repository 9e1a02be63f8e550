#pragma once
// The drive options shown as two-item selectors, and how their state is
// decoded from what the drive holds: the counting direction from its own
// register, the others from bits of the control word. The bit masks are the
// control-word masks of the connected layout (the command flags own them); the
// decoders take them as parameters.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ui/control.h"

namespace selvane::params {

enum class Selector : uint8_t {
    countDir,        // register countDir: 0 = CW, 1 = CCW
    incrementalJog,  // control word, incremental jog bit
    watchdog,        // control word, watchdog bit
    autoBrake,       // control word, bit set = auto brake disabled
    axisTorque,      // control word, torque bit by the layout's polarity
    out1,
    out2,
    out3,
};
constexpr int selectorCount = 8;

struct SelectorInfo {
    Selector selector;
    const char* cliName;  // "count-direction"
    ui::Control control;
    int page;
    // How the two items are named on the command line and in a backup, by
    // item index: {"cw", "ccw"}, {"off", "on"}, {"enabled", "disabled"},
    // {"released", "active"}.
    const char* words[2];
};

const SelectorInfo& selectorInfo(Selector s);
std::span<const SelectorInfo> selectorTable();
std::optional<Selector> selectorByCliName(std::string_view name);
// The item index named by a word, or nothing.
std::optional<int> selectorItemByWord(Selector s, std::string_view word);

// Whether the pages show the selector for this drive: auto brake on drives
// with the brake variant, axis torque on the others; OUT 1 on models 0 and 1,
// OUT 2 and OUT 3 on model 0 only; the rest always.
bool selectorShown(Selector s, int32_t modelIndex, bool brakeVariant);

// Control-word masks of the connected layout. Profile 1: out2 and out3 are 0
// and the torque polarity is 1; profile 0: polarity 0.
struct OptionMasks {
    uint16_t incrementalJog = 0;
    uint16_t watchdogOn = 0;
    uint16_t brakeEnabled = 0;
    uint16_t torqueActive = 0;
    uint16_t out1 = 0;
    uint16_t out2 = 0;
    uint16_t out3 = 0;
    int torquePolarity = 0;
};

// Item indexes (and flags) from the value read; w is the control word.
// countDir: any non-zero value is CCW (1).
int countDirItem(uint16_t countDirValue);
// ON (1) when w has the incremental jog bit; the flag follows the item.
int incrementalJogItem(uint16_t w, const OptionMasks& m);
// ON (1) when every bit of the watchdog mask is set; the flag follows the item.
int watchdogItem(uint16_t w, const OptionMasks& m);
// DISABLED (1) when every bit of the brake mask is set. The brakeEnabled flag
// is the opposite of the item.
int autoBrakeItem(uint16_t w, const OptionMasks& m);
// (w AND torque mask) shifted right by 12, XOR the torque polarity: ACTIVE (1)
// in both layouts although the bit is 1 in profile 0 and 0 in profile 1. The
// torqueActive flag follows the item.
int axisTorqueItem(uint16_t w, const OptionMasks& m);

struct Outputs {
    bool out1 = false;
    bool out2 = false;
    bool out3 = false;
    friend bool operator==(const Outputs&, const Outputs&) = default;
};
// Models 0 and 1 decode their outputs from the control word; the others have
// none and read nothing.
bool outputsReadControlWord(int32_t modelIndex);
// Model 0: each output is on when w shares a bit with its mask (a mask of 0
// gives off). Model 1: out1 and out2 so, out3 stays as it was. Other models:
// all off.
Outputs decodeOutputs(int32_t modelIndex, uint16_t w, const OptionMasks& m, Outputs previous);

}  // namespace selvane::params
