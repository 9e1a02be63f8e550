#pragma once
// Whether the drive took a value: the verdict after a write and its store
// pulse, from what the drive says of its setup before and after.
//
// After a store pulse the drive judges its whole setup. Alarm bit 0
// ("invalid parameters") says that something was rejected; the
// invalid-parameter mask names the rejected values that have a mark of their
// own in the drive's layout. Several values have none (the position window,
// the current-loop gains, and in layout 0 the position-loop gains, the
// position window time and the max following error), so the mark alone cannot
// clear a value:
// - bit 0 clear after the pulse: taken;
// - the value's own mark set: refused;
// - bit 0 set, no mark of its own or a clear one: taken only when bit 0
//   stood before the write and no mark appeared that was not set then (the
//   drive was already reporting an invalid value, and says nothing new);
//   otherwise refused, since the drive reports invalid parameters after this
//   write; when what stood before is unknown, not confirmed;
// - the pulse, or the alarm word or mask read after it, failed: not
//   confirmed (the drive's verdict is unknown), never taken.
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "drive/live_readings.h"
#include "params/parameter_table.h"
#include "params/selectors.h"

namespace selvane::params {

enum class Verdict : uint8_t {
    taken,
    takenAlreadyInvalid,  // taken; the drive was already reporting an invalid parameter
    refusedMarked,        // the drive marks the value invalid
    refusedNewInvalid,    // the drive reports invalid parameters after this write
    notConfirmed,         // the drive's verdict could not be read
    // The drive reports invalid parameters after this write, and what it
    // reported before could not be read.
    notConfirmedInvalid,
};

constexpr bool isTaken(Verdict v) {
    return v == Verdict::taken || v == Verdict::takenAlreadyInvalid;
}

// commit: the result of the store pulse with the alarm read after it; after:
// the judgement that read gave (nothing when it failed); ownMask: the bit of
// the value's mark in the drive's layout (0: none).
Verdict judgeWrite(const std::optional<drive::SetupJudgement>& before, Result commit,
                   const std::optional<drive::SetupJudgement>& after, uint32_t ownMask);

// The mask bit of the value's mark in a layout (a limit switch: that of its
// delta space); 0 when the value has no mark there.
uint32_t markMaskOf(Param p, int32_t deviceProfile);
uint32_t markMaskOf(Selector s, int32_t deviceProfile);

// In words, for a message after the value's name: "taken", "not taken: the
// drive marks it invalid", ...
std::string verdictText(Verdict v);

}  // namespace selvane::params
