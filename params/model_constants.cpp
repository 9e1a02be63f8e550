#include "params/model_constants.h"

#include <array>

namespace selvane::params {
namespace {

using Cell = std::optional<int32_t>;
constexpr Cell none = std::nullopt;

// clang-format off
// One column per model index 0..4.
constexpr std::array<std::array<Cell, modelRowCount>, modelColumnCount> ModelConstants{{
    /* maxPulsePerRev    */ {1024,  1024,  1024,  1024,  4096},
    /* revRange          */ {1024,  1024,  256,   256,   65536},
    /* accDecMin         */ {100,   100,   100,   100,   1},
    /* accDecMax         */ {10000, 10000, 10000, 10000, 500},
    /* jogStepDefault    */ {100,   100,   100,   100,   1000},
    /* maxFollErrDefault */ {1024,  1024,  1024,  1024,  50000},
    /* kpPosDefault      */ {500,   400,   500,   500,   80},
    /* kiPosDefault      */ {60,    100,   60,    60,    10},
    /* kpCurrDefault     */ {200,   200,   300,   60,    none},
    /* kiCurrDefault     */ {60,    30,    60,    60,    none},
    /* maxCurrDefault    */ {5000,  2000,  2000,  2000,  none},
    /* maxCurrMax        */ {5000,  2000,  2000,  2000,  none},
    /* startTorqDefault  */ {7000,  4000,  4000,  4000,  none},
    /* startTorqMax      */ {7000,  4000,  4000,  4000,  none},
}};

// One row per model index 0..4, one value per gear index 0..3.
constexpr std::array<std::array<std::array<int32_t, gearIndexCount>, modelRowCount>,
                     gearColumnCount> GearConstants{{
    /* accDecDefault */ {{{1000, 1000, 1000, 0}, {5000, 2500, 1000, 500},
                          {2500, 0, 0, 0}, {2500, 0, 0, 0}, {10, 0, 0, 0}}},
    /* speedDefault  */ {{{1600, 1066, 1066, 0}, {4266, 2133, 1066, 0},
                          {1024, 0, 0, 0}, {1024, 0, 0, 0}, {2000, 0, 0, 0}}},
    /* maxSpeed      */ {{{1600, 1066, 1066, 0}, {4266, 2133, 1066, 0},
                          {1024, 0, 0, 0}, {1024, 0, 0, 0}, {3000, 0, 0, 0}}},
}};

constexpr std::array<const char*, modelColumnCount> kModelColumnNames{
    "maxPulsePerRev", "revRange",      "accDecMin",      "accDecMax",  "jogStepDefault",
    "maxFollErrDefault", "kpPosDefault", "kiPosDefault", "kpCurrDefault", "kiCurrDefault",
    "maxCurrDefault", "maxCurrMax",    "startTorqDefault", "startTorqMax",
};
constexpr std::array<const char*, gearColumnCount> kGearColumnNames{
    "accDecDefault", "speedDefault", "maxSpeed"};
// clang-format on

bool modelInTable(int32_t modelIndex) { return modelIndex >= 0 && modelIndex < modelRowCount; }

}  // namespace

std::optional<int32_t> modelConstant(int32_t modelIndex, ModelColumn column) {
    if (!modelInTable(modelIndex)) return std::nullopt;
    return ModelConstants[static_cast<std::size_t>(column)][static_cast<std::size_t>(modelIndex)];
}

std::optional<int32_t> gearConstant(int32_t modelIndex, int32_t gearIndex, GearColumn column) {
    if (!modelInTable(modelIndex) || gearIndex < 0 || gearIndex >= gearIndexCount)
        return std::nullopt;
    return GearConstants[static_cast<std::size_t>(column)][static_cast<std::size_t>(modelIndex)]
                        [static_cast<std::size_t>(gearIndex)];
}

const char* columnName(ModelColumn column) {
    return kModelColumnNames[static_cast<std::size_t>(column)];
}
const char* columnName(GearColumn column) {
    return kGearColumnNames[static_cast<std::size_t>(column)];
}

}  // namespace selvane::params
