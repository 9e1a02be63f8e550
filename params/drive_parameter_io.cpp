#include "params/drive_parameter_io.h"

namespace selvane::params {

int32_t DriveParameterIo::readRegister(drive::Reg reg, int32_t& value) {
    return link_.read(reg, value);
}

int32_t DriveParameterIo::writeRegister(drive::Reg reg, int32_t value) {
    return link_.write(reg, value);
}

void DriveParameterIo::storeParameters() {
    commands_.flags.storeParams = true;
    commands_.write();
    commands_.flags.storeParams = false;
    commands_.write();
    if (readAlarmWord_) readAlarmWord_();
}

EntryContext entryContextOf(const drive::DeviceIdentity& identity, const drive::RegisterMap& map) {
    return {identity.modelIndex, identity.gearIndex, map[drive::Reg::maxFollErr].count};
}

}  // namespace selvane::params
