#pragma once
// What the pages show of an identified drive: the controls its register
// layout and model have. A pure rule set; the window applies it after the
// identification has released the link.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "drive/identity.h"
#include "ui/control.h"

namespace selvane::drive {

struct ProfileView {
    // Visibility changes in the order they are made (a later entry for the
    // same control wins).
    std::vector<std::pair<ui::Control, bool>> visibility;
    // Layout 1 shows two temperatures side by side (the motor field narrowed
    // to half the value width), layout 0 one full-width temperature; empty
    // for an unknown layout.
    std::optional<bool> twoTemperatures;
};

ProfileView profileView(const DeviceIdentity& id);

// The motion buttons that only a link with command authority may use.
const std::vector<ui::Control>& motionButtons();

// A drive with a fieldbus interface (code above 0) can be commanded from the
// fieldbus or from the serial link; the switch that hands the authority over
// is shown only for such drives.
inline bool hasFieldbus(const DeviceIdentity& id) { return id.interfaceCode > 0; }

}  // namespace selvane::drive
