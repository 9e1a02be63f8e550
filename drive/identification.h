#pragma once
// Identification: learns which register layout the drive speaks by reading
// the identification word of layout 1 (input 17) and, when that fails, of
// layout 0 (input 15); decodes the word, fills the register map for the
// layout, reads the software version and, in layout 0, the gear ratio. Its
// success is the tool's only proof that the drive answers.
#include <cstdint>
#include <string>

#include "drive/drive_link.h"
#include "drive/identity.h"

namespace selvane::drive {

// What identification shows on the way; the window implements it, headless
// callers may leave it empty.
class IdentifyObserver {
public:
    virtual ~IdentifyObserver() = default;
    // The gear ratio as the gear-ratio field shows it (" - - - " on failure).
    virtual void showGearRatio(const std::string&) {}
    // Called once the register map holds the new layout, while identification
    // still holds the link: the window adapts its pages to the drive.
    virtual void profileApplied() {}
};

// 0 when identified; -1 when the port is not open (after resetting the
// identity) or when a layout-0 drive reports a gear ratio its model does not
// have; otherwise the failing transaction's result.
int32_t identifyDrive(DriveLink& link, DeviceIdentity& id, IdentifyObserver& observer);

// Layout 0 only: reads the gear ratio and finds it in the model's list.
int32_t readGearRatio(DriveLink& link, DeviceIdentity& id, IdentifyObserver& observer);

struct InfoLabels {
    std::string model;      // "Model       : "
    std::string gearRatio;  // "Gear ratio  : "
    std::string interface;  // "Interface   : "
};

struct InfoText {
    std::string modelLine;  // the first line, shown at the top of the window
    std::string text;       // the whole information block
};

// The model line and the information block, lines separated by '\n'.
InfoText buildInfoText(const DeviceIdentity& id, const InfoLabels& labels);

}  // namespace selvane::drive
