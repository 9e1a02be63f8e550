#include "sim/drive_model.h"

#include <span>

namespace selvane::sim {
namespace {

struct Range {
    uint16_t first;
    uint16_t last;
};

constexpr Range kHoldingProfile1[] = {{0, 20}, {41, 44}, {256, 257}};
constexpr Range kHoldingProfile0[] = {{0, 25}, {41, 44}, {256, 257}};
constexpr Range kInputProfile1 = {0, 17};
constexpr Range kInputProfile0 = {0, 15};

constexpr int kAbsent = -1;

// Factory values of the named registers, with their address and width in each
// layout (kAbsent where the layout lacks the register). A width of 2 is a
// 32-bit value, high word first. Registers not listed start at 0; the
// identification registers are set from the options.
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
    {"pulsePerRev", H, 0, 1, 0, 1, 4096},
    {"posWin", H, 1, 1, 1, 1, 10},
    {"posWinTime", H, 2, 1, 2, 1, 20},
    {"maxFollErr", H, 3, 2, 3, 1, 2000},
    {"kpPosLoop", H, 5, 1, 4, 1, 120},
    {"kiPosLoop", H, 6, 1, 5, 1, 15},
    {"acceleration", H, 7, 1, 6, 1, 1000},
    {"deceleration", H, 8, 1, 7, 1, 1000},
    {"deltaSpacePos", H, 9, 2, 8, 2, 1000000},
    {"deltaSpaceNeg", H, 11, 2, 10, 2, 1000000},
    {"jogSpeed", H, 13, 1, 12, 1, 300},
    {"workSpeed", H, 14, 1, 13, 1, 1500},
    {"startTorqTime", H, kAbsent, 0, 14, 1, 200},
    {"countDir", H, 15, 1, 15, 1, 0},
    {"kpCurrLoop", H, kAbsent, 0, 16, 1, 40},
    {"kiCurrLoop", H, kAbsent, 0, 17, 1, 8},
    {"maxCurr", H, kAbsent, 0, 18, 1, 2500},
    {"startTorq", H, kAbsent, 0, 19, 1, 1200},
    {"jogStepLenght", H, 20, 1, 25, 1, 100},
    // Motor 30 degC in the high byte, electronics 35 degC in the low byte.
    {"temperature", I, 7, 1, kAbsent, 0, 0x1E23},
    {"temperature", I, kAbsent, 0, 8, 1, 32},
    {"current", I, 11, 1, 7, 1, 150},
};

}  // namespace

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

DriveModel::DriveModel(const SimOptions& options) : registers_(options.profile) {
    registers_.set(RegisterKind::Input, registers_.idWordRegister(),
                   options.idWord.value_or(defaultIdWord(registers_.profile())));
    registers_.set(RegisterKind::Input, registers_.swVersionRegister(), options.swVersion);
    if (const auto gear = registers_.gearRatioRegister()) {
        registers_.set(RegisterKind::Holding, *gear, options.gearRatio);
    }
    registers_.addSpareHolding(spareRegistersFirst, options.spareRegisters);
}

// The stored value is all a write does for now: the drive keeps no axis and
// no boot loader yet.
void DriveModel::onHoldingWritten(uint16_t /*reg*/) {}

void DriveModel::tick(uint32_t /*elapsedMs*/) {}

}  // namespace selvane::sim
