#include "params/drive_setup.h"

namespace selvane::params {

int32_t writeSelector(Selector s, int item, DriveOptions& options) {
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

int32_t readSelector(Selector s, int32_t modelIndex, DriveOptions& options, int& item) {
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
            out.failures.push_back(std::string(info.cliName) + ": read failed (result " +
                                   std::to_string(r) + ")");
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
        if (r != 0 || item < 0) {
            out.failures.push_back(std::string(info.cliName) + ": read failed (result " +
                                   std::to_string(r) + ")");
            continue;
        }
        out.backup.selectors[static_cast<std::size_t>(info.selector)] = item;
    }
    return out;
}

std::vector<std::string> applyRestore(const RestorePlan& plan, ParameterIo& io,
                                      DriveOptions& options) {
    std::vector<std::string> failures;
    for (const PlannedWrite& w : plan.parameterWrites) {
        const int32_t r = io.writeRegister(w.reg, w.value);
        if (r != 0) {
            failures.push_back(std::string(parameterInfo(w.param).cliName) +
                               ": write failed (result " + std::to_string(r) + ")");
            continue;
        }
        io.storeParameters();
    }
    bool countDirWritten = false;
    for (const auto& [selector, item] : plan.selectorWrites) {
        const int32_t r = writeSelector(selector, item, options);
        if (r != 0)
            failures.push_back(std::string(selectorInfo(selector).cliName) +
                               ": write failed (result " + std::to_string(r) + ")");
        countDirWritten = countDirWritten || (selector == Selector::countDir && r == 0);
    }
    // The counting direction is a register of the setup: committed too, so
    // that a restored setup survives the drive's next start.
    if (countDirWritten) io.storeParameters();
    return failures;
}

}  // namespace selvane::params
