#pragma once
// A backup of the drive's setup as a small text file, and the plan for loading
// it into a connected drive.
//
// The file, version 1 (LF line ends; a CR before the LF is tolerated; lines
// starting with '#' and empty lines are ignored):
//
//     selvane-parameters 1
//     layout 0
//     model-index 0
//     model-name MOD-A
//     brake-variant no
//     gear-ratio 47
//     software-version 1.5
//     pulses-per-rev 1024
//     preset 0
//     ...                       one line per stored parameter (command-line name)
//     count-direction cw
//     ...                       one line per selector the drive shows
//     end
//
// Every line but the first and "end" is a name, one space and a value. The
// identity lines are required; none may appear twice; a parameter or selector
// left out is refused by the load plan (unless forced). A file without the
// final "end" is taken as truncated and refused. A UTF-8 byte-order mark
// before the first line (as some editors save) is skipped. The target and the limit switches
// are not kept: the target is a motion command, the limits follow from the
// preset and the delta spaces.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drive/identity.h"
#include "drive/register_map.h"
#include "params/entry_rules.h"
#include "params/parameter_cache.h"
#include "params/parameter_table.h"
#include "params/selectors.h"

namespace selvane::params {

constexpr int backupFormatVersion = 1;
// A backup is under a kilobyte; a file beyond this is not one (and a device
// such as /dev/zero is not read for ever).
constexpr uint64_t backupSizeLimit = 64 * 1024;

struct BackupIdentity {
    int32_t deviceProfile = 0;  // register layout, 1 or 0
    int32_t modelIndex = -1;
    std::string modelName;
    bool brakeVariant = false;
    int32_t gearRatio = 1;
    std::string softwareVersion;  // "1.5"
    friend bool operator==(const BackupIdentity&, const BackupIdentity&) = default;
};

BackupIdentity backupIdentityOf(const drive::DeviceIdentity& id);

struct Backup {
    BackupIdentity identity;
    // By parameter row; only rows kept in a backup (ParameterInfo::inBackup).
    std::array<std::optional<int32_t>, paramCount> values{};
    // By selector: the item index (0 or 1).
    std::array<std::optional<int>, selectorCount> selectors{};
    friend bool operator==(const Backup&, const Backup&) = default;
};

// Whether the layout has the parameter's register (the current-loop and
// start-torque parameters exist in profile 0 only).
bool paramInLayout(Param p, int32_t deviceProfile);

std::string writeBackup(const Backup& backup);

struct BackupRead {
    std::optional<Backup> backup;
    std::string error;  // "line 7: ...": the line and what was expected
};
// Never throws; any text that is not a complete, well-formed backup is
// refused with the first problem found.
BackupRead readBackup(std::string_view text);

// What loading a backup into the connected drive sends, in order: only the
// values that differ from what the drive holds (a value the drive already
// holds is neither written nor committed again).
// 1. parameterWrites, each a register write followed by a commit (the
//    store-parameters pulse), pulses per revolution and preset first, since
//    the ranges of the others are computed from them;
// 2. selectorWrites, each as its selector does it (the counting direction a
//    register write followed by its commit, the others through their command
//    flag and the control word).
struct PlannedWrite {
    Param param;
    drive::Reg reg;
    int32_t value;
};
struct RestorePlan {
    // Refused: nothing may be written. Every reason is in problems.
    bool refused = false;
    std::vector<std::string> problems;
    // Differences that force let pass.
    std::vector<std::string> notes;
    std::vector<PlannedWrite> parameterWrites;
    std::vector<std::pair<Selector, int>> selectorWrites;
};

// Decides before anything is written, against the drive's present setup
// (present: as read from it, with its identity; current: the cache that
// read filled). Refused for a drive of another layout, model or brake
// variant, always; for another software version or gear ratio, and for a
// backup that lacks a value its own layout and model have (a line deleted
// by hand), unless force (which then loads what is there and lists what was
// not); for any value to be written that lies outside the entry rules of the
// connected drive, tested with the cache as it will be after the pulses per
// revolution and the preset of the backup are written; for a parameter the
// layout lacks or a selector the drive does not show; for auto brake and
// OUT 2 disagreeing (they are one control-word bit).
RestorePlan planRestore(const Backup& backup, const Backup& present, const ParameterCache& current,
                        const EntryContext& drive, bool force);

// The values of a backup that a load would refuse wherever they differ from
// what the drive holds: each outside the entry rules of the backup's own
// drive, computed with the backup's own values. One line each ("jog-speed
// 5000 is outside 1..1066").
std::vector<std::string> valuesOutsideRules(const Backup& backup, const EntryContext& drive);

}  // namespace selvane::params
