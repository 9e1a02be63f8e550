#pragma once
// The per-model constants on which the entry rules and the target window
// rest. ModelConstants has one row per model index 0..4; GearConstants one row
// per model index and one column per gear index 0..3. A cell the drive family
// does not define (the current-loop columns of model 4, a model index outside
// 0..4, a gear index outside 0..3) has no value.
#include <cstdint>
#include <optional>

namespace selvane::params {

enum class ModelColumn : uint8_t {
    maxPulsePerRev,
    revRange,  // revolutions of the position range
    accDecMin,
    accDecMax,
    jogStepDefault,
    maxFollErrDefault,
    kpPosDefault,
    kiPosDefault,
    kpCurrDefault,
    kiCurrDefault,
    maxCurrDefault,
    maxCurrMax,
    startTorqDefault,
    startTorqMax,
};
constexpr int modelColumnCount = 14;

// accDecDefault serves acceleration and deceleration, speedDefault jog and
// work speed. The speeds of models 0..3 are pulses per second at
// maxPulsePerRev pulses per revolution; those of model 4 stand as they are.
enum class GearColumn : uint8_t { accDecDefault, speedDefault, maxSpeed };
constexpr int gearColumnCount = 3;

constexpr int modelRowCount = 5;   // model indexes 0..4
constexpr int gearIndexCount = 4;  // gear indexes 0..3

// The cell of ModelConstants, or nothing.
std::optional<int32_t> modelConstant(int32_t modelIndex, ModelColumn column);
// The cell of GearConstants, or nothing.
std::optional<int32_t> gearConstant(int32_t modelIndex, int32_t gearIndex, GearColumn column);

// The column's name as the tables spell it ("maxPulsePerRev").
const char* columnName(ModelColumn column);
const char* columnName(GearColumn column);

}  // namespace selvane::params
