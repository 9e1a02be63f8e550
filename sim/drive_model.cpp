#include "sim/drive_model.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace selvane::sim {
namespace {

struct Range {
    uint16_t first;
    uint16_t last;
};

// Layout 1 has no registers 16 and 17 (layout 0's current loop): a request
// that touches them is answered with an exception, as for any other address
// the layout lacks.
constexpr Range kHoldingProfile1[] = {{0, 15}, {18, 20}, {41, 44}, {256, 257}};
constexpr Range kHoldingProfile0[] = {{0, 25}, {41, 44}, {256, 257}};
constexpr Range kInputProfile1 = {0, 17};
constexpr Range kInputProfile0 = {0, 15};

constexpr int kAbsent = -1;

// Factory values of the named registers, with their address and width in each
// layout (kAbsent where the layout lacks the register). A width of 2 is a
// 32-bit value, high word first. Registers not listed start at 0; the
// identification registers are set from the options. The drive keeps this
// table of its own: it is the drive's side of the wire, not the tool's.
//
// The factory setup is one every model of the family is sold with: 1024
// pulses per revolution (the encoder of the smallest model), delta spaces of
// 100 revolutions either side, ramps of 500, a current of 2 A; the speeds
// are capped at the motor's top speed through the drive's own gearbox when
// the drive is made (DriveModel).
struct FactoryValue {
    const char* name;
    RegisterKind kind;
    int addressProfile1;
    int widthProfile1;
    int addressProfile0;
    int widthProfile0;
    int32_t value;
};

constexpr RegisterKind H = RegisterKind::Holding;
constexpr RegisterKind I = RegisterKind::Input;

constexpr FactoryValue kFactoryValues[] = {
    {"pulsePerRev", H, 0, 1, 0, 1, 1024},
    {"posWin", H, 1, 1, 1, 1, 10},
    {"posWinTime", H, 2, 1, 2, 1, 20},
    {"maxFollErr", H, 3, 2, 3, 1, 2000},
    {"kpPosLoop", H, 5, 1, 4, 1, 120},
    {"kiPosLoop", H, 6, 1, 5, 1, 15},
    {"acceleration", H, 7, 1, 6, 1, 500},
    {"deceleration", H, 8, 1, 7, 1, 500},
    {"deltaSpacePos", H, 9, 2, 8, 2, 102400},
    {"deltaSpaceNeg", H, 11, 2, 10, 2, 102400},
    {"jogSpeed", H, 13, 1, 12, 1, 500},
    {"workSpeed", H, 14, 1, 13, 1, 1000},
    {"startTorqTime", H, kAbsent, 0, 14, 1, 200},
    {"countDir", H, 15, 1, 15, 1, 0},
    {"kpCurrLoop", H, kAbsent, 0, 16, 1, 40},
    {"kiCurrLoop", H, kAbsent, 0, 17, 1, 8},
    {"maxCurr", H, kAbsent, 0, 18, 1, 2000},
    {"startTorq", H, kAbsent, 0, 19, 1, 1200},
    {"jogStepLenght", H, 20, 1, 25, 1, 100},
    {"preset", H, 18, 2, 22, 2, 0},
    {"serialControl", H, 41, 1, 41, 1, 0},
    // As the drive starts: not stopping (bit 2), no emergency (bit 7).
    {"controlWord", H, 42, 1, 42, 1, 0x0084},
    {"target", H, 43, 2, 43, 2, 0},
    {"gearRatio", H, kAbsent, 0, 24, 1, 0},
    {"alarmWord", I, 0, 1, 0, 1, 0},
    {"statusWord", I, 1, 1, 1, 1, 0},
    {"position", I, 2, 2, 2, 2, 0},
    {"speed", I, 4, 1, 4, 1, 0},
    // Motor 30 degC in the high byte, electronics 35 degC in the low byte.
    {"temperature", I, 7, 1, kAbsent, 0, 0x1E23},
    {"temperature", I, kAbsent, 0, 8, 1, 32},
    {"current", I, 11, 1, 7, 1, 150},
    {"invalidParamMask", I, 8, 2, 9, 2, 0},
};

// Where a named register lives in the layout; callers name registers of
// both layouts.
RegisterPlace placeOf(std::string_view name, RegisterKind kind, int profile) {
    return registerPlace(name, kind, profile).value_or(RegisterPlace{0, 0});
}

// The control-word bits of the motion buttons: jog + / -, stop, alarm reset,
// start, emergency. A fieldbus drive takes them over the serial line only
// while the serial link has command authority.
constexpr uint16_t kMotionBits = 0x0001 | 0x0002 | 0x0004 | 0x0008 | 0x0040 | 0x0080;
// Bit 1 of the serial-control register: the serial link has command authority.
constexpr uint16_t kSerialAuthority = 0x0002;

}  // namespace

std::optional<RegisterPlace> registerPlace(std::string_view name, RegisterKind kind, int profile) {
    for (const FactoryValue& f : kFactoryValues) {
        const int address = profile == 0 ? f.addressProfile0 : f.addressProfile1;
        if (f.kind != kind || name != f.name || address == kAbsent) continue;
        return RegisterPlace{static_cast<uint16_t>(address),
                             profile == 0 ? f.widthProfile0 : f.widthProfile1};
    }
    return std::nullopt;
}

int32_t namedValue(const RegisterFile& registers, std::string_view name, RegisterKind kind) {
    const auto p = registerPlace(name, kind, registers.profile());
    if (!p) return 0;
    const uint16_t first = registers.get(kind, p->reg).value_or(0);
    if (p->width != 2) return first;
    const uint16_t second = registers.get(kind, static_cast<uint16_t>(p->reg + 1)).value_or(0);
    return static_cast<int32_t>((uint32_t{first} << 16) | second);
}

bool setNamedValue(RegisterFile& registers, std::string_view name, RegisterKind kind,
                   int32_t value) {
    const auto p = registerPlace(name, kind, registers.profile());
    if (!p) return false;
    const auto bits = static_cast<uint32_t>(value);
    if (p->width != 2) return registers.set(kind, p->reg, static_cast<uint16_t>(bits & 0xFFFF));
    return registers.set(kind, p->reg, static_cast<uint16_t>(bits >> 16)) &&
           registers.set(kind, static_cast<uint16_t>(p->reg + 1),
                         static_cast<uint16_t>(bits & 0xFFFF));
}

RegisterFile::RegisterFile(int profile) : profile_(profile == 0 ? 0 : 1) {
    const std::span<const Range> holdingRanges = profile_ == 0
                                                     ? std::span<const Range>(kHoldingProfile0)
                                                     : std::span<const Range>(kHoldingProfile1);
    for (const Range& r : holdingRanges) {
        for (unsigned a = r.first; a <= r.last; ++a) holding_[static_cast<uint16_t>(a)] = 0;
    }
    const Range in = profile_ == 0 ? kInputProfile0 : kInputProfile1;
    for (unsigned a = in.first; a <= in.last; ++a) input_[static_cast<uint16_t>(a)] = 0;

    for (const FactoryValue& f : kFactoryValues) {
        const int address = profile_ == 0 ? f.addressProfile0 : f.addressProfile1;
        const int width = profile_ == 0 ? f.widthProfile0 : f.widthProfile1;
        if (address == kAbsent) continue;
        const auto bits = static_cast<uint32_t>(f.value);
        const auto reg = static_cast<uint16_t>(address);
        if (width == 2) {
            set(f.kind, reg, static_cast<uint16_t>(bits >> 16));
            set(f.kind, static_cast<uint16_t>(reg + 1), static_cast<uint16_t>(bits & 0xFFFF));
        } else {
            set(f.kind, reg, static_cast<uint16_t>(bits & 0xFFFF));
        }
    }
}

void RegisterFile::addSpareHolding(uint16_t first, uint16_t count) {
    for (uint32_t a = first; a < uint32_t{first} + count && a <= 0xFFFF; ++a)
        holding_.try_emplace(static_cast<uint16_t>(a), 0);
}

bool RegisterFile::holds(RegisterKind kind, uint16_t first, uint16_t count) const {
    const auto& b = bank(kind);
    for (uint32_t a = first; a < uint32_t{first} + count; ++a) {
        if (a > 0xFFFF || b.find(static_cast<uint16_t>(a)) == b.end()) return false;
    }
    return true;
}

std::optional<uint16_t> RegisterFile::get(RegisterKind kind, uint16_t reg) const {
    const auto& b = bank(kind);
    const auto it = b.find(reg);
    if (it == b.end()) return std::nullopt;
    return it->second;
}

bool RegisterFile::set(RegisterKind kind, uint16_t reg, uint16_t value) {
    auto& b = bank(kind);
    const auto it = b.find(reg);
    if (it == b.end()) return false;
    it->second = value;
    return true;
}

namespace {

// The drive as it leaves the factory: its identity from the options, its
// setup from the factory table with the speeds within its motor's reach.
RegisterFile factoryRegisters(const SimOptions& options) {
    RegisterFile registers(options.profile);
    registers.set(RegisterKind::Input, registers.idWordRegister(),
                  options.idWord.value_or(defaultIdWord(registers.profile())));
    registers.set(RegisterKind::Input, registers.swVersionRegister(), options.swVersion);
    if (const auto gear = registers.gearRatioRegister()) {
        registers.set(RegisterKind::Holding, *gear, options.gearRatio);
    }
    const int32_t top = SetupJudge::topSpeedOf(registers);
    for (const char* speed : {"jogSpeed", "workSpeed"})
        setNamedValue(registers, speed, RegisterKind::Holding,
                      std::min(namedValue(registers, speed, RegisterKind::Holding), top));
    return registers;
}

}  // namespace

DriveModel::DriveModel(const SimOptions& options)
    : registers_(factoryRegisters(options)), judge_(registers_), axisWord_(0x0084) {
    registers_.addSpareHolding(spareRegistersFirst, options.spareRegisters);
    axis_.raiseAlarms(options.startAlarms);
    publish(true);
}

void DriveModel::raiseAlarms(uint16_t bits) {
    axis_.raiseAlarms(bits);
    publish(false);
}

void DriveModel::setStandingAlarms(uint16_t bits) {
    axis_.setStandingAlarms(bits);
    publish(false);
}

AxisSettings DriveModel::settings() const {
    const auto value = [&](std::string_view name) {
        return namedValue(registers_, name, RegisterKind::Holding);
    };
    AxisSettings s;
    s.target = value("target");
    s.workSpeed = value("workSpeed");
    s.jogSpeed = value("jogSpeed");
    s.acceleration = value("acceleration");
    s.deceleration = value("deceleration");
    s.preset = value("preset");
    s.deltaSpacePos = value("deltaSpacePos");
    s.deltaSpaceNeg = value("deltaSpaceNeg");
    s.positionWindow = value("posWin");
    s.jogStep = value("jogStepLenght");
    return s;
}

bool DriveModel::serialHasAuthority() const {
    const uint16_t idWord =
        registers_.get(RegisterKind::Input, registers_.idWordRegister()).value_or(0);
    const int interfaceCode = (idWord >> 8) & 0xF;
    if (interfaceCode == 0) return true;  // the serial line is the drive's only link
    const RegisterPlace control =
        placeOf("serialControl", RegisterKind::Holding, registers_.profile());
    return (registers_.get(RegisterKind::Holding, control.reg).value_or(0) & kSerialAuthority) != 0;
}

std::vector<DriveModel::Output> DriveModel::outputs() const {
    const int profile = registers_.profile();
    const auto out = [&](std::string_view name, uint32_t value) {
        const RegisterPlace p = placeOf(name, RegisterKind::Input, profile);
        return Output{p.reg, p.width, value};
    };
    const auto u16 = [](auto v) { return uint32_t{static_cast<uint16_t>(v)}; };
    // Layout 1: motor temperature in the high byte, electronics in the low
    // byte, each a signed 8-bit degC; layout 0: one signed 16-bit degC.
    const uint32_t temperature =
        profile == 0 ? u16(int16_t{axis_.motorTemperature()})
                     : (uint32_t{static_cast<uint8_t>(axis_.motorTemperature())} << 8) |
                           static_cast<uint8_t>(axis_.electronicsTemperature());
    // Rejected setup values are reported beside the axis's alarms (bit 0)
    // with their mask; they stop nothing, so the axis's "alarm occurred"
    // status bit is not raised by them.
    const uint16_t alarms =
        static_cast<uint16_t>(axis_.alarmWord() | (judge_.anyRejected() ? 1U : 0U));
    return {
        out("alarmWord", alarms),
        out("statusWord", axis_.statusWord(settings())),
        out("invalidParamMask", judge_.invalidMask()),
        out("position", static_cast<uint32_t>(axis_.position())),
        out("speed", u16(axis_.speed())),
        out("current", u16(axis_.current())),
        out("temperature", temperature),
    };
}

void DriveModel::publish(bool everything) {
    for (const Output& o : outputs()) {
        const auto known = published_.find(o.reg);
        if (!everything && known != published_.end() && known->second == o.value) continue;
        published_[o.reg] = o.value;
        if (o.width == 2) {
            registers_.set(RegisterKind::Input, o.reg, static_cast<uint16_t>(o.value >> 16));
            registers_.set(RegisterKind::Input, static_cast<uint16_t>(o.reg + 1),
                           static_cast<uint16_t>(o.value & 0xFFFF));
        } else {
            registers_.set(RegisterKind::Input, o.reg, static_cast<uint16_t>(o.value));
        }
    }
}

void DriveModel::onHoldingWritten(uint16_t reg) {
    const RegisterPlace control =
        placeOf("controlWord", RegisterKind::Holding, registers_.profile());
    if (reg != control.reg) return;
    const uint16_t written = registers_.get(RegisterKind::Holding, reg).value_or(0);
    uint16_t word = written;
    if (!serialHasAuthority())
        word = static_cast<uint16_t>((axisWord_ & kMotionBits) | (word & ~kMotionBits));
    axisWord_ = word;
    axis_.controlWordWritten(word, settings());
    // Storing and restoring the setup are not motion: they need no authority.
    // A new judgement is reported at once, before the next request.
    if (judge_.controlWordWritten(written, registers_)) publish(false);
}

void DriveModel::restart() {
    judge_.restart(registers_);
    publish(false);
}

void DriveModel::tick(uint32_t elapsedMs) {
    axis_.advance(elapsedMs, settings());
    publish(false);
}

}  // namespace selvane::sim
