#include "drive/identity.h"

#include <array>
#include <vector>

namespace selvane::drive {
namespace {

constexpr std::array<std::array<const char*, 2>, 5> kModelNames{{
    {"MOD-A", "MOD-A"},
    {"MOD-B", "MOD-C"},
    {"MOD-D", "MOD-E"},
    {"MOD-D", "MOD-F"},
    {"MOD-G", "MOD-G"},
}};

constexpr std::array<const char*, 8> kInterfaces{
    "ModBus RTU", "ProfiBus",   "CANOpen",     "PowerLINK",
    "EtherCAT",   "ModBus TCP", "EtherNet IP", "ProfiNet IRT",
};

const std::vector<int32_t>& gearList(int32_t modelIndex) {
    static const std::vector<int32_t> model0{32, 47, 48};
    static const std::vector<int32_t> model1{12, 24, 48, 92};
    static const std::vector<int32_t> none;
    if (modelIndex == 0) return model0;
    if (modelIndex == 1) return model1;
    return none;
}

void decodeCommon(uint16_t word, DeviceIdentity& id) {
    id.idWord = word;
    id.hwVersionText = std::to_string(word & 0x0F);
    id.brakeVariant = (word & 0x80) != 0 ? 1 : 0;
    id.interfaceCode = (word >> 8) & 0x0F;
}

}  // namespace

std::string modelName(int32_t modelIndex, bool brakeVariant) {
    if (modelIndex < 0 || modelIndex > 4) return {};
    return kModelNames[static_cast<std::size_t>(modelIndex)][brakeVariant ? 1 : 0];
}

std::string interfaceName(int32_t interfaceCode) {
    if (interfaceCode < 0 || interfaceCode > 7) return {};
    return kInterfaces[static_cast<std::size_t>(interfaceCode)];
}

std::string powerText(int32_t powerIndex) {
    if (powerIndex == 1) return " 157W";
    if (powerIndex == 2) return " 250W";
    return {};
}

std::string gearRatioText(const DeviceIdentity& id) {
    // After a failed reconnect no model is known and the ratio shows as -1.
    return id.gearRatio < 0 && id.modelIndex >= 0 ? std::string("unknown")
                                                  : std::to_string(id.gearRatio);
}

std::string versionText(uint16_t word) {
    return std::to_string(word >> 8) + "." + std::to_string(word & 0xFF);
}

void decodeProfile1Word(uint16_t word, DeviceIdentity& id) {
    decodeCommon(word, id);
    switch (word >> 12) {
        case 1:
            id.modelIndex = 4;
            id.powerIndex = 1;
            break;
        case 2:
            id.modelIndex = 4;
            id.powerIndex = 2;
            break;
        case 3: id.modelIndex = 1; break;
        default: break;  // no model of this layout
    }
    id.gearIndex = ((word >> 4) & 0x07) - 1;
    if (id.modelIndex == 1) {
        const auto& list = gearList(1);
        if (id.gearIndex >= 0 && id.gearIndex < static_cast<int32_t>(list.size())) {
            id.gearRatio = list[static_cast<std::size_t>(id.gearIndex)];
        } else {
            // A gear this model is not built with: no ratio, as for a layout-0
            // drive that reports a ratio its model does not have.
            id.gearIndex = -1;
            id.gearRatio = -1;
        }
    } else {
        id.gearIndex = 0;
        id.gearRatio = 1;
    }
}

void decodeProfile0Word(uint16_t word, DeviceIdentity& id) {
    decodeCommon(word, id);
    id.modelIndex = word >> 12;
}

int32_t gearIndexOf(int32_t modelIndex, int32_t ratio, bool& inList) {
    const auto& list = gearList(modelIndex);
    inList = true;
    if (list.empty()) return 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == ratio) return static_cast<int32_t>(i);
    inList = false;
    return -1;
}

}  // namespace selvane::drive
