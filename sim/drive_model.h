#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/axis.h"
#include "sim/options.h"
#include "sim/setup_judge.h"

namespace selvane::sim {

enum class RegisterKind { Holding, Input };

// The 16-bit registers of one drive in one of the two layouts. Which addresses
// exist is the layout: profile 1 holds holding registers 0..20 and 41..44 and
// input registers 0..17; profile 0 holds holding registers 0..25 and 41..44 and
// input registers 0..15; both hold holding registers 256..257 (the boot-mode
// request). New files carry the drive's factory values.
class RegisterFile {
public:
    explicit RegisterFile(int profile);

    int profile() const { return profile_; }

    // Adds holding registers first..first+count-1 (value 0) that no layout
    // names: room for long reads and writes on the test bench.
    void addSpareHolding(uint16_t first, uint16_t count);

    // True when every register first..first+count-1 of the kind exists.
    bool holds(RegisterKind kind, uint16_t first, uint16_t count) const;
    // nullopt for an address the layout lacks.
    std::optional<uint16_t> get(RegisterKind kind, uint16_t reg) const;
    // False (and nothing stored) for an address the layout lacks.
    bool set(RegisterKind kind, uint16_t reg, uint16_t value);

    // Same layout, same values.
    bool operator==(const RegisterFile&) const = default;

    // Addresses of the identification registers in this layout.
    uint16_t idWordRegister() const { return profile_ == 0 ? 15 : 17; }
    uint16_t swVersionRegister() const { return profile_ == 0 ? 14 : 16; }
    // The gear ratio exists in profile 0 only.
    std::optional<uint16_t> gearRatioRegister() const {
        return profile_ == 0 ? std::optional<uint16_t>(24) : std::nullopt;
    }

private:
    std::map<uint16_t, uint16_t>& bank(RegisterKind kind) {
        return kind == RegisterKind::Holding ? holding_ : input_;
    }
    const std::map<uint16_t, uint16_t>& bank(RegisterKind kind) const {
        return kind == RegisterKind::Holding ? holding_ : input_;
    }

    int profile_;
    std::map<uint16_t, uint16_t> holding_;
    std::map<uint16_t, uint16_t> input_;
};

// Where a named register of the drive (its own names: "pulsePerRev",
// "controlWord", "invalidParamMask" ...) lives in a layout: its address and
// its width in registers (2 for a 32-bit value, high word first). Nothing
// where the layout lacks it.
struct RegisterPlace {
    uint16_t reg;
    int width;
};
std::optional<RegisterPlace> registerPlace(std::string_view name, RegisterKind kind, int profile);

// A named value as the register file holds it: one register unsigned, a pair
// signed 32-bit. 0 where the layout lacks it.
int32_t namedValue(const RegisterFile& registers, std::string_view name, RegisterKind kind);
// Stores a named value (a pair as its two halves); false where the layout lacks it.
bool setNamedValue(RegisterFile& registers, std::string_view name, RegisterKind kind,
                   int32_t value);

// The drive behind the registers: an axis driven by the control word and by
// the settings the register file holds at the layout's addresses, its
// readings put back into the input registers. The Modbus side reads and
// writes the register file and tells the drive about writes; the drive's own
// time passes by tick().
//
// The input registers the axis fills (alarm word, status word, position,
// speed, temperature, current) are written when the axis's value of them
// changes: a value set from outside (a test, a demonstration) stays until
// the axis has something new to say there.
//
// A drive with a fieldbus interface (interface code above 0 in its
// identification word) obeys the motion bits written over the serial line
// (jog + / -, stop, alarm reset, start, emergency) only while bit 1 of the
// serial-control register (41) gives the serial link command authority;
// without it the word is stored but those bits are not acted on.
//
// The drive judges its own setup (sim/setup_judge.h): written setup values
// are held in RAM until a store pulse commits them, rejected ones raise alarm
// bit 0 and their bits of the invalid-parameter mask (the axis keeps working
// with what RAM holds, and its "alarm occurred" status bit stays its own),
// and a load-defaults pulse brings the drive's own factory setup back.
class DriveModel {
public:
    // The layout, identification word, software version, gear ratio and the
    // alarms raised at start come from the options.
    explicit DriveModel(const SimOptions& options);

    RegisterFile& registers() { return registers_; }
    const RegisterFile& registers() const { return registers_; }
    const Axis& axis() const { return axis_; }
    const SetupJudge& judge() const { return judge_; }

    // Raises alarm bits now, as a fault of the drive would; an alarm reset
    // clears them.
    void raiseAlarms(uint16_t bits);
    // Alarms that an alarm reset does not clear while their cause stays.
    void setStandingAlarms(uint16_t bits);
    // Called once per register after a write request has stored all of its
    // registers, so a 32-bit pair is complete when either half is reported.
    void onHoldingWritten(uint16_t reg);
    // Advances the drive by elapsed milliseconds (0 only brings the input
    // registers up to date).
    void tick(uint32_t elapsedMs);
    // The drive restarts (after a firmware upload): its setup comes back from
    // the non-volatile store, values written since the last store pulse are
    // lost.
    void restart();

private:
    // One reading of the axis and where it goes: one input register, or a
    // 32-bit pair (high word first).
    struct Output {
        uint16_t reg;
        int width;
        uint32_t value;
    };

    AxisSettings settings() const;
    bool serialHasAuthority() const;
    std::vector<Output> outputs() const;
    void publish(bool everything);

    RegisterFile registers_;
    Axis axis_;
    SetupJudge judge_;
    // The control word as the axis last acted on it (motion bits written
    // without authority are not part of it).
    uint16_t axisWord_;
    std::map<uint16_t, uint32_t> published_;
};

}  // namespace selvane::sim
