#pragma once
// Reading a parameter back and confirming an entered value, as procedures
// over a narrow interface: the caller supplies the register I/O (in the
// link's calling order), the commit pulse and what was entered; everything
// else — defaults, conversion, range test, which registers are written and
// read back in which order, what each entry shows afterwards, whether the
// target mark is shown — is decided here and handed back in parameters and
// values. The window's parameter pages put it into their fields and labels,
// the command line prints it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "drive/live_readings.h"
#include "drive/register_map.h"
#include "params/entry_rules.h"
#include "params/parameter_cache.h"
#include "params/parameter_table.h"
#include "params/verdict.h"

namespace selvane::params {

// Result of an operation on a port that is not open (nothing was sent).
constexpr int32_t portClosed = code::portNotOpen;

// The drive side of the procedures.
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
};

// What a parameter's entry shows after one step of a procedure.
struct EntryShows {
    enum class Kind : uint8_t {
        // value: what the drive holds, as its read-back gave it (a limit
        // switch: the limit its delta space gives). After an entry of the
        // target, acceleration, deceleration or position window: the value
        // last read whole, also when the read-back failed.
        fromDrive,
        // The read failed: the entry holds no value of the drive's.
        readFailed,
        // value: the default an entry confirmed empty took, before it was
        // written (the read-back follows unless the port is closed).
        emptyDefault,
    };
    Param param = Param::target;
    Kind kind = Kind::fromDrive;
    int32_t value = 0;

    friend bool operator==(const EntryShows&, const EntryShows&) = default;
};

// The text of what an entry shows: the decimal value, or failedReadText.
std::string shownText(const EntryShows& shows);

// What a procedure left in the entries and the target mark.
struct EntryDisplay {
    // In the order the procedure made them; a parameter may appear more
    // than once, the last one stands.
    std::vector<EntryShows> shows;
    // Set by every read of the target that reached the link (a failed one
    // too): whether the target mark is shown, the cached target lying outside
    // the target window.
    std::optional<bool> targetMark;

    // What the entry of p shows last, or nothing when the procedure left it
    // as it was.
    std::optional<EntryShows> last(Param p) const;
};

// Reads a parameter from the drive into the cache; the limit switches are
// read through their delta spaces, and a delta space also gives its limit.
// On success its entry shows the value, on failure readFailed and the cache
// keeps its value. With the port closed nothing changes. A read of the target
// judges the target mark, also after a failed read.
struct ParameterRead {
    Result result;
    EntryDisplay display;
};
ParameterRead readParameter(Param p, ParameterIo& io, ParameterCache& cache, int32_t modelIndex);

// Reads what the target window is made of (pulses per revolution, the preset,
// both software limits) as readParameter does, stopping at the first read
// that fails: its result and its parameter. Before a target is written or a
// run started, so that the window is the drive's as it is now.
struct TargetWindowRead {
    Result result;
    Param failed = Param::pulsePerRev;
    EntryDisplay display;
};
TargetWindowRead readTargetWindow(ParameterIo& io, ParameterCache& cache, int32_t modelIndex);

// An entry as it stands when it is confirmed: its text, and whether that is
// still what the drive was last shown to hold in it (a read-back put it there
// and the user did not change it since).
struct Entry {
    std::string text;
    bool asShown = false;
};

// The entries as they stand, asked for by parameter as the confirmation
// needs them: the one confirmed, and for pulses per revolution each of its
// dependents. Within one confirmation an entry it has shown something in
// stands at what it showed, without asking.
using Entries = std::function<Entry(Param)>;

// The command line's entry: p entered as text, every other parameter standing
// at the value the cache holds, as the drive was shown to hold it.
Entries enteredAlone(Param p, std::string text, const ParameterCache& cache);

enum class EntryStatus : uint8_t {
    unchanged,        // left unchanged (leaving the entry): nothing written, nothing read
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
    // The entry whose text did not convert ("'%s' is not a valid integer
    // value", in message): the parameter itself (conversionError), or the
    // dependent that stopped the chain of pulses per revolution.
    std::optional<Param> notConverted;
    // Pulses per revolution only: a dependent's text did not convert, so the
    // chain stopped there.
    bool chainStopped = false;
    // Pulses per revolution only: the dependents written in the chain (their
    // entries had been changed), each with the drive's verdict, and those the
    // drive marks invalid at the chain's end.
    std::vector<std::pair<Param, Verdict>> dependentsWritten;
    std::vector<Param> dependentsRefused;
    // What the entries (the parameter's, its dependents', those read back
    // with it) and the target mark show afterwards.
    EntryDisplay display;
};

// How an entry is confirmed: Enter confirms it as it stands; leaving it
// confirms it only when it is not as the drive was last shown to hold it
// (an entry the user did not change writes nothing).
enum class Confirmation : uint8_t { enter, leave };

// Confirms the entry of p (Enter, or leaving the entry):
// 0. leaving an entry that stands as shown does nothing at all;
// 1. an empty entry takes its empty-entry default;
// 2. the text is converted strictly; a text that is not an integer is a
//    conversion error and ends everything here;
// 3-4. a value inside the accepted range is written (a limit switch as the
//    distance |v − preset| to its delta space) and, when the write succeeded,
//    committed; the drive's judgement before the write and after the commit
//    gives the verdict (verdict.h);
// 5. read back, written or not: the parameter (a limit switch: its delta
//    space); the preset with both delta spaces and the target; pulses per
//    revolution instead confirms jog speed, work speed, preset and both delta
//    spaces on their own entries with the cache of that moment, as leaving
//    each entry would (a dependent the user did not change is not written
//    again: the drive judges it with the new pulses per revolution at the
//    commit that follows the new value), and reads pulses per revolution
//    back; the dependents the drive then marks invalid are named. A
//    dependent whose text does not convert stops that chain there.
// 6. target, acceleration, deceleration and position window then show the
//    cached value, so they show the last good value even when the read failed.
// Without a rule (see entry_rules.h) nothing is converted or written; the
// read-back of step 5 and step 6 still run, so the entry returns to the
// drive's value.
EntryOutcome enterParameter(Param p, const Entries& entries, ParameterIo& io, ParameterCache& cache,
                            const EntryContext& drive, Confirmation how = Confirmation::enter);

}  // namespace selvane::params
