#include "params/restore_review.h"

#include <algorithm>

#include "params/parameter_table.h"
#include "params/selectors.h"
#include "params/verdict.h"

namespace selvane::params {

std::string backupValueText(const Backup& b, Param p) {
    const auto& v = b.values[static_cast<std::size_t>(p)];
    return v ? std::to_string(*v) : std::string("-");
}

std::string backupValueText(const Backup& b, Selector s) {
    const auto& v = b.selectors[static_cast<std::size_t>(s)];
    return v ? std::string(selectorInfo(s).words[*v != 0 ? 1 : 0]) : std::string("-");
}

std::vector<PlannedChange> plannedChanges(const RestorePlan& plan, const Backup& present) {
    std::vector<PlannedChange> out;
    for (const PlannedWrite& w : plan.parameterWrites)
        out.push_back({parameterInfo(w.param).cliName, backupValueText(present, w.param),
                       std::to_string(w.value)});
    for (const auto& [selector, item] : plan.selectorWrites)
        out.push_back({selectorInfo(selector).cliName, backupValueText(present, selector),
                       selectorInfo(selector).words[item != 0 ? 1 : 0]});
    return out;
}

std::size_t unchangedCount(const Backup& wanted, const RestorePlan& plan) {
    const auto present = [](const auto& values) {
        return static_cast<std::size_t>(std::count_if(values.begin(), values.end(),
                                                      [](const auto& v) { return v.has_value(); }));
    };
    const std::size_t all = present(wanted.values) + present(wanted.selectors);
    const std::size_t written = plan.parameterWrites.size() + plan.selectorWrites.size();
    return all > written ? all - written : 0;
}

std::vector<RestoreMismatch> restoreMismatches(
    const Backup& wanted, const Backup& held, const std::optional<drive::SetupJudgement>& judgement,
    const RestoreReport& report, const drive::DeviceIdentity& identity) {
    std::vector<RestoreMismatch> out;
    const auto written = [&](const char* name) {
        return std::any_of(report.steps.begin(), report.steps.end(),
                           [&](const RestoreStep& st) { return st.name == name; });
    };
    for (const ParameterInfo& info : parameterTable()) {
        const auto& v = wanted.values[static_cast<std::size_t>(info.param)];
        if (!v || !paramInLayout(info.param, identity.deviceProfile)) continue;
        const std::string now = backupValueText(held, info.param);
        const std::string want = std::to_string(*v);
        if (now != want) {
            out.push_back({info.cliName, now, want, false});
        } else if (judgement && judgement->invalid &&
                   (judgement->mask & markMaskOf(info.param, identity.deviceProfile)) != 0 &&
                   !written(info.cliName)) {
            out.push_back({info.cliName, now, want, true});
        }
    }
    for (const SelectorInfo& info : selectorTable()) {
        const auto& item = wanted.selectors[static_cast<std::size_t>(info.selector)];
        if (!item || !selectorShown(info.selector, identity.modelIndex, identity.brakeVariant != 0))
            continue;
        const std::string now = backupValueText(held, info.selector);
        const std::string want = backupValueText(wanted, info.selector);
        if (now != want) out.push_back({info.cliName, now, want, false});
    }
    return out;
}

}  // namespace selvane::params
