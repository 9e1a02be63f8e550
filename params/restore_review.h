#pragma once
// A restore seen before and after it runs, the same for the window and the
// command line: the changes a plan would make (the drive's value beside the
// file's), and afterwards each value of the backup that the drive does not
// hold as the backup has it.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "drive/identity.h"
#include "drive/live_readings.h"
#include "params/backup.h"
#include "params/drive_setup.h"

namespace selvane::params {

// One value a plan writes: its command-line name, the drive's value as read
// ("-" when it was not read) and the backup's.
struct PlannedChange {
    std::string name;
    std::string driveValue;
    std::string fileValue;
    friend bool operator==(const PlannedChange&, const PlannedChange&) = default;
};

// In the plan's order: the parameters, then the options.
std::vector<PlannedChange> plannedChanges(const RestorePlan& plan, const Backup& present);

// How many values of the backup the drive holds already: the ones the plan
// leaves alone.
std::size_t unchangedCount(const Backup& wanted, const RestorePlan& plan);

// A value of the backup the drive does not hold as wanted after a restore:
// another value, or the backup's value but marked invalid by the drive
// (markedInvalid; only for a value the restore did not write, whose own
// verdict says the rest).
struct RestoreMismatch {
    std::string name;
    std::string held;
    std::string wanted;
    bool markedInvalid = false;
};

// held: the setup read back after the restore (the setup before it when
// nothing was written); judgement: the drive's last judgement (none when it
// could not be read).
std::vector<RestoreMismatch> restoreMismatches(
    const Backup& wanted, const Backup& held, const std::optional<drive::SetupJudgement>& judgement,
    const RestoreReport& report, const drive::DeviceIdentity& identity);

// A parameter or option of a backup as its file writes it ("-": absent).
std::string backupValueText(const Backup& b, Param p);
std::string backupValueText(const Backup& b, Selector s);

}  // namespace selvane::params
