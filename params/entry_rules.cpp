#include "params/entry_rules.h"

#include "params/int32_arith.h"
#include "params/target_window.h"

namespace selvane::params {
namespace {

struct Bounds {
    int32_t lower;
    int32_t upper;
};

// Looks constants up and notes the first one that is missing.
class Constants {
public:
    explicit Constants(const EntryContext& drive) : drive_(drive) {}

    int32_t model(ModelColumn column) {
        if (auto v = modelConstant(drive_.modelIndex, column)) return *v;
        if (missing_.empty())
            missing_ =
                "model " + std::to_string(drive_.modelIndex) + " has no " + columnName(column);
        return 0;
    }
    int32_t gear(GearColumn column) {
        if (auto v = gearConstant(drive_.modelIndex, drive_.gearIndex, column)) return *v;
        if (missing_.empty())
            missing_ = drive_.gearIndex < 0 ? std::string("the gear ratio is unknown")
                                            : "gear index " + std::to_string(drive_.gearIndex) +
                                                  " is outside the gear table (0..3)";
        return 0;
    }
    const std::string& missing() const { return missing_; }

private:
    const EntryContext& drive_;
    std::string missing_;
};

std::string emptyText(const EmptyTextRule& rule, Constants& k) {
    switch (rule.source) {
        case EmptyTextSource::fixed: return rule.fixed;
        case EmptyTextSource::model: return decimalText(k.model(rule.model));
        case EmptyTextSource::gear: return decimalText(k.gear(rule.gear));
    }
    return {};
}

Bounds bounds(const RangeRule& rule, const ParameterCache& cache, const EntryContext& drive,
              Constants& k) {
    const int32_t P = cache.pulsePerRev;
    const int32_t C = cache.preset;
    switch (rule.kind) {
        case RangeKind::fixed: return {rule.lower, rule.upper};
        case RangeKind::toModel: return {rule.lower, k.model(rule.upperColumn)};
        case RangeKind::targetWindow: {
            const TargetWindow w = targetWindow(cache, drive.modelIndex);
            return {w.lower, w.upper};
        }
        case RangeKind::pulsePerRev: return {1, k.model(ModelColumn::maxPulsePerRev)};
        case RangeKind::preset: {
            const int32_t maxPpr = k.model(ModelColumn::maxPulsePerRev);
            const int32_t revRange = k.model(ModelColumn::revRange);
            return {mul32(neg32(maxPpr), revRange), mul32(maxPpr, revRange)};
        }
        case RangeKind::limitPos: {
            const int32_t revRange = k.model(ModelColumn::revRange);
            return {C, sub32(add32(C, mul32(revRange, P)), 1)};
        }
        case RangeKind::limitNeg: {
            const int32_t revRange = k.model(ModelColumn::revRange);
            return {add32(sub32(C, mul32(revRange, P)), 1), C};
        }
        case RangeKind::deltaSpace: {
            const int32_t revRange = k.model(ModelColumn::revRange);
            return {0, sub32(mul32(sub32(div32(revRange, 2), 1), P), 1)};
        }
        case RangeKind::speed: {
            const int32_t maxSpeed = k.gear(GearColumn::maxSpeed);
            if (drive.modelIndex == 4) return {1, maxSpeed};
            const int32_t maxPpr = k.model(ModelColumn::maxPulsePerRev);
            return {div32(P, maxPpr), div32(mul32(maxSpeed, P), maxPpr)};
        }
        case RangeKind::accDec:
            return {k.model(ModelColumn::accDecMin), k.model(ModelColumn::accDecMax)};
        case RangeKind::maxFollErr: return {0, drive.maxFollErrCount == 2 ? 1000000 : 65535};
    }
    return {0, -1};
}

}  // namespace

RuleLookup entryRule(Param p, const ParameterCache& cache, const EntryContext& drive) {
    if (drive.modelIndex < 0) return {std::nullopt, "no drive model is identified"};
    if (drive.modelIndex >= modelRowCount)
        return {std::nullopt,
                "model index " + std::to_string(drive.modelIndex) + " is outside the model table"};
    const ParameterInfo& info = parameterInfo(p);
    Constants k(drive);
    EntryRule rule;
    rule.emptyText = emptyText(info.emptyText, k);
    const Bounds b = bounds(info.range, cache, drive, k);
    if (!k.missing().empty()) return {std::nullopt, k.missing()};
    rule.lower = b.lower;
    rule.upper = b.upper;
    return {rule, {}};
}

}  // namespace selvane::params
