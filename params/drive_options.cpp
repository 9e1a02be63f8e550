#include "params/drive_options.h"

namespace selvane::params {

OptionMasks optionMasksOf(const drive::CommandMasks& m) {
    return {m.incrementalJog, m.watchdogOn, m.brakeEnabled, m.torqueActive,
            m.out1,           m.out2,       m.out3,         m.torquePolarity};
}

int32_t DriveOptions::readControlWord() {
    int32_t value = 0;
    const int32_t r = link_.read(drive::Reg::controlWord, value);
    if (r == 0) lastControlWord_ = static_cast<uint16_t>(value);
    return r;
}

int32_t DriveOptions::writeCountDir(int item) {
    return link_.write(drive::Reg::countDir, item & 0x0F);
}

int32_t DriveOptions::setIncrementalJog(bool on) {
    commands_.flags.incrementalJog = on;
    return commands_.write();
}

int32_t DriveOptions::setWatchdog(bool on) {
    commands_.flags.watchdogOn = on;
    return commands_.write();
}

int32_t DriveOptions::setAutoBrakeDisabled(bool disabled) {
    commands_.flags.brakeEnabled = !disabled;
    commands_.flags.out2 = disabled;
    return commands_.write();
}

int32_t DriveOptions::setAxisTorque(int item) {
    commands_.flags.torqueActive = item == 1;
    return commands_.write();
}

int32_t DriveOptions::setOut1(bool on) {
    commands_.flags.out1 = on;
    return commands_.write();
}

int32_t DriveOptions::setOut2(bool on) {
    commands_.flags.out2 = on;
    commands_.flags.brakeEnabled = !on;
    return commands_.write();
}

int32_t DriveOptions::setOut3(bool on) {
    commands_.flags.out3 = on;
    return commands_.write();
}

int32_t DriveOptions::readCountDir(int& item) {
    int32_t value = 0;
    const int32_t r = link_.read(drive::Reg::countDir, value);
    if (r == 0) item = countDirItem(static_cast<uint16_t>(value));
    return r;
}

int32_t DriveOptions::readIncrementalJog(int& item) {
    const int32_t r = readControlWord();
    item = incrementalJogItem(lastControlWord_, masks());
    commands_.flags.incrementalJog = item == 1;
    return r;
}

int32_t DriveOptions::readWatchdog(int& item) {
    const int32_t r = readControlWord();
    item = watchdogItem(lastControlWord_, masks());
    commands_.flags.watchdogOn = item == 1;
    return r;
}

int32_t DriveOptions::readAutoBrake(int& item) {
    const int32_t r = readControlWord();
    item = autoBrakeItem(lastControlWord_, masks());
    commands_.flags.brakeEnabled = item == 0;
    return r;
}

int32_t DriveOptions::readAxisTorque(int& item) {
    const int32_t r = readControlWord();
    if (r != 0) return r;
    item = axisTorqueItem(lastControlWord_, masks());
    commands_.flags.torqueActive = item == 1;
    return r;
}

int32_t DriveOptions::readOutputs(int32_t modelIndex, Outputs& outputs) {
    const Outputs previous{commands_.flags.out1, commands_.flags.out2, commands_.flags.out3};
    const int32_t r = outputsReadControlWord(modelIndex) ? readControlWord() : 0;
    outputs = decodeOutputs(modelIndex, lastControlWord_, masks(), previous);
    commands_.flags.out1 = outputs.out1;
    commands_.flags.out2 = outputs.out2;
    commands_.flags.out3 = outputs.out3;
    return r;
}

}  // namespace selvane::params
