#pragma once
// The entry rule of a parameter: the text put into its field when the field is
// confirmed empty, and the range of values accepted (both bounds included),
// from the cache of this moment and the model's constants.
//
// With P = cached pulses per revolution and C = cached preset:
//   target                 "0"                    the target window
//   pulses per revolution  maxPulsePerRev         1 .. maxPulsePerRev
//   preset                 "0"                    ±maxPulsePerRev × revRange
//   jog step length        jogStepDefault         1 .. 10000
//   limit switch +         "523263"               C .. C + revRange × P − 1
//   limit switch −         "-523263"              C − revRange × P + 1 .. C
//   delta space + / −      "523263"               0 .. (revRange / 2 − 1) × P − 1
//   work / jog speed       speedDefault[g]        model 4: 1 .. maxSpeed[g];
//                                                 else P / maxPulsePerRev ..
//                                                      maxSpeed[g] × P / maxPulsePerRev
//   acceleration, decel.   accDecDefault[g]       accDecMin .. accDecMax
//   max following error    maxFollErrDefault      0 .. 1000000 (two registers)
//                                                 or 0 .. 65535 (one)
//   position window time   "0"                    0 .. 10000
//   position window        "1"                    0 .. 65535
//   Kp / Ki position loop  kp/kiPosDefault        0 .. 1000
//   start torque time      "2000"                 0 .. 3000
//   start torque current   startTorqDefault       10 .. startTorqMax
//   max current            maxCurrDefault         10 .. maxCurrMax
//   Kp / Ki current loop   kp/kiCurrDefault       0 .. 1000
// Arithmetic is 32-bit signed, left to right, a product before the division
// that follows it, division toward zero (int32_arith.h).
//
// A rule has no values when the drive is outside the constant tables: no
// model identified (model index -1) or a model index above 4 (every
// parameter), a gear index outside 0..3 (speeds, acceleration, deceleration),
// a cell without a value (the current-loop constants of model 4). Such a
// parameter accepts no entry; the reason says why.
#include <cstdint>
#include <optional>
#include <string>

#include "params/parameter_cache.h"
#include "params/parameter_table.h"

namespace selvane::params {

// What the rules need to know about the connected drive.
struct EntryContext {
    int32_t modelIndex = -1;
    int32_t gearIndex = 0;
    // Register count of the max following error's slot in the connected
    // layout (2 in profile 1, 1 in profile 0).
    uint8_t maxFollErrCount = 0;
    // Register layout of the connected drive (1 or 0): which values have a
    // mark of their own in the invalid-parameter mask.
    int32_t deviceProfile = 1;
};

struct EntryRule {
    std::string emptyText;
    int32_t lower = 0;
    int32_t upper = 0;
    bool accepts(int32_t v) const { return lower <= v && v <= upper; }
};

struct RuleLookup {
    std::optional<EntryRule> rule;
    std::string reason;  // why there is no rule; empty when there is one
};

RuleLookup entryRule(Param p, const ParameterCache& cache, const EntryContext& drive);

}  // namespace selvane::params
