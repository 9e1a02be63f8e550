#include "drive/register_map.h"

namespace selvane::drive {
namespace {

constexpr std::array<RegisterDefinition, registerSlotCount> kRegisters{{
#define SELVANE_REG_DEF(name, kind, s1, c1, s0, c0) {#name, RegisterKind::kind, {s1, c1}, {s0, c0}},
    SELVANE_REGISTERS(SELVANE_REG_DEF)
#undef SELVANE_REG_DEF
}};

}  // namespace

const RegisterDefinition& registerDefinition(Reg r) {
    return kRegisters[static_cast<std::size_t>(r)];
}

std::optional<Reg> registerByName(std::string_view name) {
    for (std::size_t i = 0; i < kRegisters.size(); ++i)
        if (name == kRegisters[i].name) return static_cast<Reg>(i);
    return std::nullopt;
}

void RegisterMap::fill(int32_t deviceProfile) {
    if (deviceProfile != 0 && deviceProfile != 1) return;
    for (std::size_t i = 0; i < kRegisters.size(); ++i)
        slots_[i] = deviceProfile == 1 ? kRegisters[i].profile1 : kRegisters[i].profile0;
}

}  // namespace selvane::drive
