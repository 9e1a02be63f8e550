#include "params/drive_setup.h"

#include <string_view>

#include "common/result.h"
#include "modbus/result_text.h"

namespace selvane::params {
Result writeSelector(Selector s, int item, DriveOptions& options) {
    const bool on = item == 1;
    switch (s) {
        case Selector::countDir: return options.writeCountDir(item);
        case Selector::incrementalJog: return options.setIncrementalJog(on);
        case Selector::watchdog: return options.setWatchdog(on);
        case Selector::autoBrake: return options.setAutoBrakeDisabled(on);
        case Selector::axisTorque: return options.setAxisTorque(item);
        case Selector::out1: return options.setOut1(on);
        case Selector::out2: return options.setOut2(on);
        case Selector::out3: return options.setOut3(on);
    }
    return -1;
}

SelectorChange changeSelector(Selector s, int item, ParameterIo& io, DriveOptions& options,
                              int32_t deviceProfile) {
    SelectorChange out;
    if (s != Selector::countDir) {
        out.write = writeSelector(s, item, options);
        return out;
    }
    std::optional<drive::SetupJudgement> before = io.setupJudgement();
    if (!before) {
        // Unknown: the verdict says so when it needs it.
        (void)io.readSetupJudgement();
        before = io.setupJudgement();
    }
    out.write = writeSelector(s, item, options);
    if (!out.write.ok()) return out;
    out.commit = io.storeParameters();
    out.verdict = judgeWrite(before, out.commit, io.setupJudgement(), markMaskOf(s, deviceProfile));
    return out;
}

Result readSelector(Selector s, int32_t modelIndex, DriveOptions& options, int& item) {
    switch (s) {
        case Selector::countDir: return options.readCountDir(item);
        case Selector::incrementalJog: return options.readIncrementalJog(item);
        case Selector::watchdog: return options.readWatchdog(item);
        case Selector::autoBrake: return options.readAutoBrake(item);
        case Selector::axisTorque: return options.readAxisTorque(item);
        case Selector::out1:
        case Selector::out2:
        case Selector::out3: {
            Outputs o;
            const int32_t r = options.readOutputs(modelIndex, o);
            item = s == Selector::out1 ? o.out1 : s == Selector::out2 ? o.out2 : o.out3;
            return r;
        }
    }
    return -1;
}

DriveSetupRead readDriveSetup(ParameterIo& io, DriveOptions& options,
                              const drive::DeviceIdentity& identity) {
    DriveSetupRead out;
    out.backup.identity = backupIdentityOf(identity);
    for (const ParameterInfo& info : parameterTable()) {
        if (!info.inBackup || !info.reg || !paramInLayout(info.param, identity.deviceProfile))
            continue;
        int32_t value = 0;
        const int32_t r = io.readRegister(*info.reg, value);
        if (r != 0) {
            out.failures.push_back({info.cliName, r, {}});
            continue;
        }
        storeRead(out.cache, info.param, value);
        out.backup.values[static_cast<std::size_t>(info.param)] = value;
    }
    for (const SelectorInfo& info : selectorTable()) {
        if (!selectorShown(info.selector, identity.modelIndex, identity.brakeVariant != 0))
            continue;
        int item = -1;
        const int32_t r = readSelector(info.selector, identity.modelIndex, options, item);
        if (r != 0) {
            out.failures.push_back({info.cliName, r, {}});
            continue;
        }
        if (item < 0) {
            out.failures.push_back(
                {info.cliName, 0, "it read a value that none of its items stands for"});
            continue;
        }
        out.backup.selectors[static_cast<std::size_t>(info.selector)] = item;
    }
    return out;
}

std::string describeFailure(const ValueFailure& f) {
    return f.name + ": " +
           (f.problem.empty() ? "the read failed (" + modbus::describeResult(f.result) + ")"
                              : f.problem);
}

RestoreReport applyRestore(const RestorePlan& plan, ParameterIo& io, DriveOptions& options,
                           int32_t deviceProfile) {
    RestoreReport report;
    const auto named = [](std::string name, std::string value) {
        RestoreStep s;
        s.name = std::move(name);
        s.valueText = std::move(value);
        return s;
    };
    for (const PlannedWrite& w : plan.parameterWrites)
        report.steps.push_back(named(parameterInfo(w.param).cliName, decimalText(w.value)));
    for (const auto& [selector, item] : plan.selectorWrites)
        report.steps.push_back(
            named(selectorInfo(selector).cliName, selectorInfo(selector).words[item]));

    // The drive's judgement before the first write; each commit's judgement
    // is the next write's before.
    std::optional<drive::SetupJudgement> before = io.setupJudgement();
    if (!before && !report.steps.empty()) {
        // Unknown: the verdicts of the values without a mark say so.
        (void)io.readSetupJudgement();
        before = io.setupJudgement();
    }
    std::size_t k = 0;
    // Commits what was just written and judges it; false when the commit
    // failed (the restore stops).
    const auto commit = [&](RestoreStep& step, uint32_t ownMask) {
        const Result c = io.storeParameters();
        const std::optional<drive::SetupJudgement> after = io.setupJudgement();
        step.verdict = judgeWrite(before, c, after, ownMask);
        before = after;
        if (!c.ok()) {
            step.state = RestoreStep::State::commitFailed;
            step.result = c;
            return false;
        }
        return true;
    };
    for (const PlannedWrite& w : plan.parameterWrites) {
        RestoreStep& step = report.steps[k++];
        const Result r = io.writeRegister(w.reg, w.value);
        if (!r.ok()) {
            step.state = RestoreStep::State::writeFailed;
            step.result = r;
            report.stopped = true;
            return report;
        }
        step.state = RestoreStep::State::written;
        if (!commit(step, markMaskOf(w.param, deviceProfile))) {
            report.stopped = true;
            return report;
        }
    }
    for (const auto& [selector, item] : plan.selectorWrites) {
        RestoreStep& step = report.steps[k++];
        const Result r = writeSelector(selector, item, options);
        if (!r.ok()) {
            step.state = RestoreStep::State::writeFailed;
            step.result = r;
            report.stopped = true;
            return report;
        }
        step.state = RestoreStep::State::written;
        // The counting direction is a register of the stored setup:
        // committed, so that the restored setup survives the drive's next
        // start.
        if (selector == Selector::countDir && !commit(step, markMaskOf(selector, deviceProfile))) {
            report.stopped = true;
            return report;
        }
    }
    return report;
}

}  // namespace selvane::params
