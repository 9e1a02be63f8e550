#pragma once
// What the identification learnt about the connected drive: its register
// layout, model, power class, fieldbus interface, gear ratio and versions.
#include <cstdint>
#include <string>

namespace selvane::drive {

struct DeviceIdentity {
    int32_t deviceProfile = 0;
    uint16_t idWord = 0xFFFF;
    uint16_t swVersionWord = 0xFFFF;
    int32_t modelIndex = -1;     // 0..4; -1 no model identified
    int32_t powerIndex = 0;      // 0 none, 1 or 2 (models of index 4)
    int32_t interfaceCode = -1;  // fieldbus interface 0..7; -1 none identified
    uint8_t brakeVariant = 0;
    int32_t gearIndex = 0;  // position of the ratio in its model's list; -1 not in it
    int32_t gearRatio = 1;  // 1 without gearbox; -1 unknown or after a failed reconnect
    std::string hwVersionText;
    std::string swVersionText;
    std::string modelLine;
};

// Model name by model index and brake variant; empty outside 0..4.
std::string modelName(int32_t modelIndex, bool brakeVariant);
// Fieldbus interface name by code; empty outside 0..7.
std::string interfaceName(int32_t interfaceCode);
// " 157W", " 250W", or empty.
std::string powerText(int32_t powerIndex);
// The gear ratio as the pages show it: its number, or "unknown" for an
// identified drive whose gear its model does not list (-1).
std::string gearRatioText(const DeviceIdentity& id);
// "1.5" for 0x0105: major and minor number in decimal.
std::string versionText(uint16_t word);

// Decodes an identification word of each layout into the identity.
//   bits 0..3  hardware version        bit 7   brake variant
//   bits 8..11 fieldbus interface       bits 12..15 model (class in layout 1)
//   bits 4..6  gear code, layout 1 only (gear index = code − 1)
// A layout-1 drive of the geared model whose gear code is not in its list
// gets gear index -1 and ratio -1: the gear ratio is unknown.
void decodeProfile1Word(uint16_t word, DeviceIdentity& id);
void decodeProfile0Word(uint16_t word, DeviceIdentity& id);

// Gear ratios of the models that have a gearbox, in gear-index order.
// Returns the index of the ratio in the model's list, -1 when it is not
// there, 0 for models without a list.
int32_t gearIndexOf(int32_t modelIndex, int32_t ratio, bool& inList);

}  // namespace selvane::drive
