#pragma once
// Reading a parameter back and confirming a typed value, as procedures over a
// narrow interface: the caller supplies the register I/O (in the link's
// calling order), the commit pulse and the window's fields; everything else —
// defaults, conversion, range test, which registers are written and read back
// in which order, what the fields and the target mark show — is decided here.
#include <cstdint>
#include <string>

#include "drive/register_map.h"
#include "params/entry_rules.h"
#include "params/parameter_cache.h"
#include "params/parameter_table.h"
#include "ui/control.h"

namespace selvane::params {

// Result of an operation on a port that is not open (nothing was sent).
constexpr int32_t portClosed = -1;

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
    virtual int32_t readRegister(drive::Reg reg, int32_t& value) = 0;
    virtual int32_t writeRegister(drive::Reg reg, int32_t value) = 0;
    // Commits what was written: a pulse of the store-parameters bit of the
    // control word, then the alarm word read that refreshes the
    // invalid-parameter marks. Its results are not looked at.
    virtual void storeParameters() = 0;

    // The window.
    virtual std::string text(ui::Control c) = 0;
    virtual void setText(ui::Control c, const std::string& text) = 0;
    virtual void setVisible(ui::Control c, bool shown) = 0;
    // The standard error display, for the text of a field that is not an
    // integer ("'%s' is not a valid integer value"). It may throw: the
    // confirmation then ends there.
    virtual void showConversionError(ui::Control field, const std::string& message) = 0;
};

// Reads a parameter from the drive into the cache and its field; the limit
// switches are read through their delta spaces. On success the field shows the
// decimal value; a delta space also refreshes its limit field, the jog step
// length the label "increm. " + value. On failure the field shows
// " - - - " and the cache keeps its value. With the port closed nothing
// changes. The target is followed by the target mark (shown while the cached
// target lies outside the window), also after a failed read.
int32_t readParameter(Param p, ParameterIo& io, ParameterCache& cache, int32_t modelIndex);

enum class EntryStatus : uint8_t {
    written,          // accepted, written and committed
    writeFailed,      // accepted, the write failed: not committed
    outOfRange,       // not written
    noRule,           // the drive is outside the constant tables: not written
    conversionError,  // the text is not an integer: nothing sent, nothing read
};

struct EntryOutcome {
    EntryStatus status = EntryStatus::outOfRange;
    int32_t value = 0;        // the converted value (not for conversionError)
    int32_t writeResult = 0;  // for written / writeFailed
    EntryRule rule;           // the rule tested against (not for noRule)
    std::string message;      // the conversion error, or why there is no rule
    // Pulses per revolution only: a dependent's text did not convert, so the
    // chain stopped there (that dependent showed the conversion error).
    bool chainStopped = false;
};

// Confirms the field of p (Enter, or leaving the field):
// 1. an empty field gets its empty-field text;
// 2. the text is converted strictly; a text that is not an integer shows the
//    conversion error and ends everything here;
// 3-4. a value inside the accepted range is written (a limit switch as the
//    distance |v − preset| to its delta space) and, when the write succeeded,
//    committed;
// 5. read back, written or not: the parameter (a limit switch: its delta
//    space); the preset with both delta spaces and the target; pulses per
//    revolution instead confirms jog speed, work speed, preset and both delta
//    spaces on their own fields with the cache of that moment, commits, and
//    reads pulses per revolution back. A dependent whose text does not convert
//    stops that chain there.
// 6. target, acceleration, deceleration and position window then show the
//    cached value, so they show the last good value even when the read failed.
// Without a rule (see entry_rules.h) nothing is converted or written; the
// read-back of step 5 and step 6 still run, so the field returns to the
// drive's value.
EntryOutcome enterParameter(Param p, ParameterIo& io, ParameterCache& cache,
                            const EntryContext& drive);

}  // namespace selvane::params
