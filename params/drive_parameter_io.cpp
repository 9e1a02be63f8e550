#include "params/drive_parameter_io.h"

namespace selvane::params {

Result DriveParameterIo::readRegister(drive::Reg reg, int32_t& value) {
    return link_.read(reg, value);
}

Result DriveParameterIo::writeRegister(drive::Reg reg, int32_t value) {
    return link_.write(reg, value);
}

Result DriveParameterIo::storeParameters() {
    commands_.flags.storeParams = true;
    Result result = commands_.write();
    commands_.flags.storeParams = false;
    const Result fall = commands_.write();
    if (result.ok()) result = fall;
    const Result alarm = readAlarmWord_();
    return result.ok() ? alarm : result;
}

EntryContext entryContextOf(const drive::DeviceIdentity& identity, const drive::RegisterMap& map) {
    return {identity.modelIndex, identity.gearIndex, map[drive::Reg::maxFollErr].count,
            identity.deviceProfile};
}

}  // namespace selvane::params
