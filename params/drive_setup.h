#pragma once
// The whole stored setup of a connected drive, read into a backup and put
// back from one, over the drive link: the same registers, commits and option
// writes as the parameter pages make them.
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "drive/identity.h"
#include "params/backup.h"
#include "params/drive_options.h"
#include "params/entry.h"
#include "params/verdict.h"

namespace selvane::params {

// A value that could not be read: its command-line name and the result, or
// (the read answered) what was wrong with what it read.
struct ValueFailure {
    std::string name;
    Result result;
    std::string problem;
};

struct DriveSetupRead {
    Backup backup;
    // The cache filled from what was read (pulses per revolution, preset,
    // delta spaces and the rest), for the entry rules and the restore plan.
    ParameterCache cache;
    // Each value that could not be read; a backup with failures is
    // incomplete and must not be saved as the drive's setup.
    std::vector<ValueFailure> failures;
};

// Reads every parameter the layout has and every selector the drive shows.
DriveSetupRead readDriveSetup(ParameterIo& io, DriveOptions& options,
                              const drive::DeviceIdentity& identity);

// One value of a restore as it went.
struct RestoreStep {
    enum class State : uint8_t {
        notSent,       // the restore had stopped before it
        writeFailed,   // its write got no good answer: it may or may not have reached the drive
        commitFailed,  // written, but its store pulse (or the alarm read after it) failed
        written,       // written, and committed where the drive stores it
    };
    std::string name;  // command-line name
    std::string valueText;
    State state = State::notSent;
    Result result;  // of the failed write or commit
    // For the values the drive judges (the parameters, the counting
    // direction) once committed; the other options are control-word bits.
    std::optional<Verdict> verdict;
};

struct RestoreReport {
    std::vector<RestoreStep> steps;
    // A write or commit failed: the values after it were not sent, and the
    // drive holds a mix of the backup and its earlier setup.
    bool stopped = false;
};

// Carries out a plan that was not refused: each parameter written and
// committed in the plan's order, then the selectors as their close handlers
// write them, the counting direction followed by its own commit (it is a
// register of the stored setup). Every commit is judged (verdict.h). The
// first write or commit that fails ends the restore: what follows is not
// sent.
RestoreReport applyRestore(const RestorePlan& plan, ParameterIo& io, DriveOptions& options,
                           int32_t deviceProfile);

// "jog-speed: the read failed (no reply or a short reply ...)", or the
// problem with what was read.
std::string describeFailure(const ValueFailure& f);

// Sets the selector to the item as its close handler does (the counting
// direction a register write, the others through the control word).
Result writeSelector(Selector s, int item, DriveOptions& options);

// A selector's change as the pages and the command line make it: the write
// of writeSelector, and for the counting direction, a register of the stored
// setup, its commit and the drive's verdict (so that the direction survives
// the drive's next start).
struct SelectorChange {
    Result write;
    Result commit;                   // counting direction only
    std::optional<Verdict> verdict;  // counting direction only, once written
};
SelectorChange changeSelector(Selector s, int item, ParameterIo& io, DriveOptions& options,
                              int32_t deviceProfile);
// Reads the selector back; the item the drive holds.
Result readSelector(Selector s, int32_t modelIndex, DriveOptions& options, int& item);

}  // namespace selvane::params
