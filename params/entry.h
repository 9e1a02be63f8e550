#pragma once
// Reading a parameter back and confirming a typed value, as procedures over a
// narrow interface: the caller supplies the register I/O (in the link's
// calling order), the commit pulse and the window's fields; everything else —
// defaults, conversion, range test, which registers are written and read back
// in which order, what the fields and the target mark show — is decided here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "drive/live_readings.h"
#include "drive/register_map.h"
#include "params/entry_rules.h"
#include "params/parameter_cache.h"
#include "params/parameter_table.h"
#include "params/verdict.h"
#include "ui/control.h"

namespace selvane::params {

// Result of an operation on a port that is not open (nothing was sent).
constexpr int32_t portClosed = code::portNotOpen;

class ParameterIo {
public:
    virtual ~ParameterIo() = default;

    // One register read or write in the link's calling order (port check, link
    // lock, start and count from the register map at this moment, one
    // transaction). A read gives one register as unsigned 16-bit and a pair as
    // signed 32-bit (high word first); a write sends a pair with function 16
    // and one register with function 6 (its low 16 bits). Result 0 = done;
    // portClosed exactly when the port is not open and nothing was sent; any
    // other value = failed (REGISTER_NOT_AVAILABLE for a register the layout
    // lacks).
    virtual Result readRegister(drive::Reg reg, int32_t& value) = 0;
    virtual Result writeRegister(drive::Reg reg, int32_t value) = 0;
    // Commits what was written: a pulse of the store-parameters bit of the
    // control word, then the alarm word read that refreshes the
    // invalid-parameter marks. The first of them that failed: the drive's
    // verdict on the values is then unknown.
    virtual Result storeParameters() = 0;
    // What the drive said of its setup at the last alarm word read that came
    // in whole (by anybody); nothing when the last one failed.
    virtual std::optional<drive::SetupJudgement> setupJudgement() = 0;
    // Reads the alarm word (and the mask when it flags invalid parameters),
    // as the commit does after its pulse.
    virtual Result readSetupJudgement() = 0;

    // The window.
    virtual std::string text(ui::Control c) = 0;
    virtual void setText(ui::Control c, const std::string& text) = 0;
    virtual void setVisible(ui::Control c, bool shown) = 0;
    // The standard error display, for the text of a field that is not an
    // integer ("'%s' is not a valid integer value"). It may throw: the
    // confirmation then ends there.
    virtual void showConversionError(ui::Control field, const std::string& message) = 0;

    // The text the read-back last put into the field of p (a limit switch:
    // the limit its delta space gave), so that leaving a field the user did
    // not change writes nothing; nothing after a failed read.
    const std::optional<std::string>& shownFromDrive(Param p) const {
        return shown_[static_cast<std::size_t>(p)];
    }
    void noteShownFromDrive(Param p, std::optional<std::string> text) {
        shown_[static_cast<std::size_t>(p)] = std::move(text);
    }

private:
    std::array<std::optional<std::string>, paramCount> shown_{};
};

// Reads a parameter from the drive into the cache and its field; the limit
// switches are read through their delta spaces. On success the field shows the
// decimal value; a delta space also refreshes its limit field, the jog step
// length the label "increm. " + value. On failure the field shows
// " - - - " and the cache keeps its value. With the port closed nothing
// changes. The target is followed by the target mark (shown while the cached
// target lies outside the window), also after a failed read.
Result readParameter(Param p, ParameterIo& io, ParameterCache& cache, int32_t modelIndex);

// Reads what the target window is made of (pulses per revolution, the preset,
// both software limits) as readParameter does, stopping at the first read
// that fails: its result and its parameter. Before a target is written or a
// run started, so that the window is the drive's as it is now.
struct TargetWindowRead {
    Result result;
    Param failed = Param::pulsePerRev;
};
TargetWindowRead readTargetWindow(ParameterIo& io, ParameterCache& cache, int32_t modelIndex);

enum class EntryStatus : uint8_t {
    unchanged,        // left unchanged (leaving the field): nothing written, nothing read
    written,          // accepted, written and committed: the verdict says whether it was taken
    writeFailed,      // accepted, the write failed: not committed
    outOfRange,       // not written
    noRule,           // the drive is outside the constant tables: not written
    conversionError,  // the text is not an integer: nothing sent, nothing read
};

struct EntryOutcome {
    EntryStatus status = EntryStatus::outOfRange;
    int32_t value = 0;        // the converted value (not for conversionError)
    int32_t writeResult = 0;  // for written / writeFailed
    // The commit after a write (0 also when nothing was committed).
    int32_t commitResult = 0;
    // For written: whether the drive took it.
    Verdict verdict = Verdict::notConfirmed;
    EntryRule rule;       // the rule tested against (not for noRule)
    std::string message;  // the conversion error, or why there is no rule
    // Pulses per revolution only: a dependent's text did not convert, so the
    // chain stopped there (that dependent showed the conversion error).
    bool chainStopped = false;
    // Pulses per revolution only: the dependents written in the chain (their
    // fields had been changed), each with the drive's verdict, and those the
    // drive marks invalid at the chain's end.
    std::vector<std::pair<Param, Verdict>> dependentsWritten;
    std::vector<Param> dependentsRefused;
};

// How a field is confirmed: Enter confirms it as it stands; leaving it
// confirms it only when its text is not what the read-back last put there
// (a field the user did not change writes nothing).
enum class Confirmation : uint8_t { enter, leave };

// Confirms the field of p (Enter, or leaving the field):
// 0. leaving a field whose text is what the read-back last put there does
//    nothing at all;
// 1. an empty field gets its empty-field text;
// 2. the text is converted strictly; a text that is not an integer shows the
//    conversion error and ends everything here;
// 3-4. a value inside the accepted range is written (a limit switch as the
//    distance |v − preset| to its delta space) and, when the write succeeded,
//    committed; the drive's judgement before the write and after the commit
//    gives the verdict (verdict.h);
// 5. read back, written or not: the parameter (a limit switch: its delta
//    space); the preset with both delta spaces and the target; pulses per
//    revolution instead confirms jog speed, work speed, preset and both delta
//    spaces on their own fields with the cache of that moment, as leaving
//    each field would (a dependent the user did not change is not written
//    again: the drive judges it with the new pulses per revolution at the
//    commit that follows the new value), and reads pulses per revolution
//    back; the dependents the drive then marks invalid are named. A
//    dependent whose text does not convert stops that chain there.
// 6. target, acceleration, deceleration and position window then show the
//    cached value, so they show the last good value even when the read failed.
// Without a rule (see entry_rules.h) nothing is converted or written; the
// read-back of step 5 and step 6 still run, so the field returns to the
// drive's value.
EntryOutcome enterParameter(Param p, ParameterIo& io, ParameterCache& cache,
                            const EntryContext& drive, Confirmation how = Confirmation::enter);

}  // namespace selvane::params
