#pragma once
// The drive's numeric parameters as data: one row per parameter with its
// field, page, register, how the register contents are taken, the field's
// initial text, the invalid-parameter mark beside it, the key that confirms it,
// its entry rule (the text put into an emptied field and the accepted range,
// computed by entry_rules.h) and a short name for the command line.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "drive/register_map.h"
#include "params/model_constants.h"
#include "ui/control.h"

namespace selvane::params {

// In the order of the parameter pages: the target (main page), the normal
// parameters, the advanced ones.
enum class Param : uint8_t {
    target,
    pulsePerRev,
    preset,
    jogStepLenght,
    limitPos,  // positive limit switch: preset + positive delta space
    limitNeg,  // negative limit switch: preset − negative delta space
    deltaSpacePos,
    deltaSpaceNeg,
    workSpeed,
    jogSpeed,
    acceleration,
    deceleration,
    maxFollErr,
    posWinTime,
    posWin,
    kpPosLoop,
    kiPosLoop,
    startTorqTime,
    startTorq,
    maxCurr,
    kpCurrLoop,
    kiCurrLoop,
};
constexpr int paramCount = 22;

// How the register contents are taken: unsigned 16-bit from one register,
// signed 32-bit from two (high word first), or either by the register count of
// the connected layout (max following error).
enum class ValueForm : uint8_t { u16, s32, s32TwoU16One };

// The key event on which Enter confirms the field; leaving the field always
// confirms it too.
enum class ConfirmKey : uint8_t { keyUp, keyDown };

// The text put into an emptied field: a fixed text, or the decimal text of a
// ModelConstants or GearConstants cell.
enum class EmptyTextSource : uint8_t { fixed, model, gear };
struct EmptyTextRule {
    EmptyTextSource source;
    const char* fixed;
    ModelColumn model;
    GearColumn gear;
};

// The accepted range, both bounds included (entry_rules.cpp computes it).
enum class RangeKind : uint8_t {
    fixed,         // lower .. upper
    toModel,       // lower .. ModelConstants[upperColumn]
    targetWindow,  // the target window
    pulsePerRev,   // 1 .. maxPulsePerRev
    preset,        // −maxPulsePerRev × revRange .. +maxPulsePerRev × revRange
    limitPos,      // C .. C + revRange × P − 1
    limitNeg,      // C − revRange × P + 1 .. C
    deltaSpace,    // 0 .. (revRange / 2 − 1) × P − 1
    speed,         // by maxSpeed, P and maxPulsePerRev
    accDec,        // accDecMin .. accDecMax
    maxFollErr,    // 0 .. 1000000 with two registers, else 0 .. 65535
};
struct RangeRule {
    RangeKind kind;
    int32_t lower;
    int32_t upper;
    ModelColumn upperColumn;
};

struct ParameterInfo {
    Param param;
    const char* cliName;    // "pulses-per-rev"
    const char* cacheName;  // the ParameterCache member: "pulsePerRev", "limitPos"
    ui::Control field;
    int page;  // 2 main, 3 normal, 4 advanced parameters
    // The register; none for the limit switches, which the drive keeps as
    // their delta spaces.
    std::optional<drive::Reg> reg;
    // The row whose register is written and read back for this one: the row
    // itself, or the delta space of a limit switch.
    Param storedAs;
    ValueForm form;
    const char* initialText;
    std::optional<ui::Control> mark;
    ConfirmKey key;
    EmptyTextRule emptyText;
    RangeRule range;
    // Kept in a parameter backup: the drive's stored setup, not the target
    // (a motion command) nor the limit switches (derived from the delta spaces).
    bool inBackup;
};

const ParameterInfo& parameterInfo(Param p);
std::span<const ParameterInfo> parameterTable();
std::optional<Param> paramByCliName(std::string_view name);
std::optional<Param> paramByField(ui::Control field);

}  // namespace selvane::params
