#pragma once
// The drive's registers by name. Drives of the family come with two register
// layouts (profile 1 and profile 0); the map is filled with the layout of the
// identified drive, and every caller takes the start register and count from
// it at the moment of the call. A register the layout lacks is start 255,
// count 0, which the Modbus transaction answers with REGISTER_NOT_AVAILABLE
// without sending anything.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace selvane::drive {

// 25 holding registers (read with function 3, written with 6 or 16), then 16
// input registers (function 4). Unnamed slots complete each layout's table.
// clang-format off
#define SELVANE_REGISTERS(X)                                                      \
    /* name            kind     profile 1   profile 0 */                          \
    X(pulsePerRev,     Holding, 0, 1,       0, 1)                                 \
    X(posWin,          Holding, 1, 1,       1, 1)                                 \
    X(posWinTime,      Holding, 2, 1,       2, 1)                                 \
    X(maxFollErr,      Holding, 3, 2,       3, 1)                                 \
    X(kpPosLoop,       Holding, 5, 1,       4, 1)                                 \
    X(kiPosLoop,       Holding, 6, 1,       5, 1)                                 \
    X(acceleration,    Holding, 7, 1,       6, 1)                                 \
    X(deceleration,    Holding, 8, 1,       7, 1)                                 \
    X(deltaSpacePos,   Holding, 9, 2,       8, 2)                                 \
    X(deltaSpaceNeg,   Holding, 11, 2,      10, 2)                                \
    X(jogSpeed,        Holding, 13, 1,      12, 1)                                \
    X(workSpeed,       Holding, 14, 1,      13, 1)                                \
    X(startTorqTime,   Holding, 255, 0,     14, 1)                                \
    X(countDir,        Holding, 15, 1,      15, 1)                                \
    X(kpCurrLoop,      Holding, 255, 0,     16, 1)                                \
    X(kiCurrLoop,      Holding, 255, 0,     17, 1)                                \
    X(maxCurr,         Holding, 255, 0,     18, 1)                                \
    X(startTorq,       Holding, 255, 0,     19, 1)                                \
    X(holdingUnnamed18, Holding, 16, 2,     20, 2)                                \
    X(preset,          Holding, 18, 2,      22, 2)                                \
    X(gearRatio,       Holding, 255, 0,     24, 1)                                \
    X(jogStepLenght,   Holding, 20, 1,      25, 1)                                \
    X(serialControl,   Holding, 41, 1,      41, 1)                                \
    X(controlWord,     Holding, 42, 1,      42, 1)                                \
    X(target,          Holding, 43, 2,      43, 2)                                \
    X(alarmWord,       Input, 0, 1,         0, 1)                                 \
    X(statusWord,      Input, 1, 1,         1, 1)                                 \
    X(position,        Input, 2, 2,         2, 2)                                 \
    X(speed,           Input, 4, 1,         4, 1)                                 \
    X(inputUnnamed29,  Input, 5, 2,         5, 2)                                 \
    X(temperature,     Input, 7, 1,         8, 1)                                 \
    X(invalidParamMask, Input, 8, 2,        9, 2)                                 \
    X(inputUnnamed32,  Input, 10, 1,        255, 0)                               \
    X(current,         Input, 11, 1,        7, 1)                                 \
    X(inputUnnamed34,  Input, 255, 0,       11, 1)                                \
    X(inputUnnamed35,  Input, 12, 1,        255, 0)                               \
    X(inputUnnamed36,  Input, 13, 1,        255, 0)                               \
    X(inputUnnamed37,  Input, 14, 1,        12, 1)                                \
    X(inputUnnamed38,  Input, 15, 1,        13, 1)                                \
    X(swVersion,       Input, 16, 1,        14, 1)                                \
    X(deviceIdWord,    Input, 17, 1,        15, 1)
// clang-format on

enum class Reg : uint8_t {
#define SELVANE_REG_ENUM(name, kind, s1, c1, s0, c0) name,
    SELVANE_REGISTERS(SELVANE_REG_ENUM)
#undef SELVANE_REG_ENUM
};

constexpr int registerSlotCount = 41;

enum class RegisterKind : uint8_t { Holding, Input };

struct RegisterSlot {
    uint8_t start = 0;
    uint8_t count = 0;
    bool absent() const { return start == 255 && count == 0; }
    friend bool operator==(const RegisterSlot&, const RegisterSlot&) = default;
};

// The marker of a register the connected drive lacks (or of every register
// while no drive is identified): a transaction with it sends nothing.
constexpr RegisterSlot absentSlot{255, 0};

struct RegisterDefinition {
    const char* name;
    RegisterKind kind;
    RegisterSlot profile1;
    RegisterSlot profile0;
};

const RegisterDefinition& registerDefinition(Reg r);
std::optional<Reg> registerByName(std::string_view name);

// Registers addressed without the map: the identification word of each
// layout (read before the layout is known) and the boot-mode request.
constexpr uint16_t profile1IdRegister = 17;
constexpr uint16_t profile0IdRegister = 15;
constexpr uint16_t bootModeRequestRegister = 256;

class RegisterMap {
public:
    // Every slot absent until a drive is identified: a read or write before
    // then sends nothing and fails with REGISTER_NOT_AVAILABLE.
    RegisterMap() { clear(); }
    // Fills every slot with the column of the profile (1 or 0); any other
    // value leaves the map as it is.
    void fill(int32_t deviceProfile);
    // Every slot absent again: no drive is identified.
    void clear() { slots_.fill(absentSlot); }
    RegisterSlot operator[](Reg r) const { return slots_[static_cast<std::size_t>(r)]; }
    RegisterSlot slot(int index) const { return slots_.at(static_cast<std::size_t>(index)); }

private:
    std::array<RegisterSlot, registerSlotCount> slots_{};
};

}  // namespace selvane::drive
