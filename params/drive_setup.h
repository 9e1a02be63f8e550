#pragma once
// The whole stored setup of a connected drive, read into a backup and put
// back from one, over the drive link: the same registers, commits and option
// writes as the parameter pages make them.
#include <string>
#include <vector>

#include "drive/identity.h"
#include "params/backup.h"
#include "params/drive_options.h"
#include "params/entry.h"

namespace selvane::params {

struct DriveSetupRead {
    Backup backup;
    // The cache filled from what was read (pulses per revolution, preset,
    // delta spaces and the rest), for the entry rules and the restore plan.
    ParameterCache cache;
    // One line per value that could not be read; a backup with failures is
    // incomplete and must not be saved as the drive's setup.
    std::vector<std::string> failures;
};

// Reads every parameter the layout has and every selector the drive shows.
DriveSetupRead readDriveSetup(ParameterIo& io, DriveOptions& options,
                              const drive::DeviceIdentity& identity);

// Carries out a plan that was not refused: each parameter written and
// committed in the plan's order, then the selectors as their close handlers
// write them, and one more commit for the counting direction (its selector
// alone does not commit it). Returns one line per write that failed.
std::vector<std::string> applyRestore(const RestorePlan& plan, ParameterIo& io,
                                      DriveOptions& options);

// Sets the selector to the item as its close handler does (the counting
// direction a register write, the others through the control word).
int32_t writeSelector(Selector s, int item, DriveOptions& options);
// Reads the selector back; the item the drive holds.
int32_t readSelector(Selector s, int32_t modelIndex, DriveOptions& options, int& item);

}  // namespace selvane::params
