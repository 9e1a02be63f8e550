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
    // Called while identification holds the link: it must only show the text,
    // never let the interface process its events.
    virtual void showGearRatio(const std::string&) {}
    // Called once the identification word was decoded and the register map
    // holds the new layout, after identification has given the link back:
    // the window adapts its pages to the drive (which may process events).
    virtual void profileApplied() {}
};

// Learns the drive's layout, model and versions. Every read happens under the
// link; the pages are adapted (profileApplied) only after it is given back.
// Results: 0 identified; portNotOpen (after resetting the identity);
// linkUnavailable when the link cannot be taken (nothing changed);
// gearRatioUnknown when the drive answered but reports a gear its model does
// not have; otherwise the failing transaction's result. Every failure but
// linkUnavailable leaves the register map absent.
int32_t identifyDrive(DriveLink& link, DeviceIdentity& id, IdentifyObserver& observer);

// Layout 0 only: reads the gear ratio and finds it in the model's list
// (gearRatioUnknown and gear index -1 when it is not there).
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
