#include "params/drive_options.h"

namespace selvane::params {

OptionMasks optionMasksOf(const drive::CommandMasks& m) {
    return {m.incrementalJog, m.watchdogOn, m.brakeEnabled, m.torqueActive,
            m.out1,           m.out2,       m.out3,         m.torquePolarity};
}

Result DriveOptions::readControlWord() {
    int32_t value = 0;
    const int32_t r = link_.read(drive::Reg::controlWord, value);
    if (r == 0) lastControlWord_ = static_cast<uint16_t>(value);
    return r;
}

Result DriveOptions::writeCountDir(int item) {
    return link_.write(drive::Reg::countDir, item & 0x0F);
}

Result DriveOptions::setIncrementalJog(bool on) {
    return commands_.write([on](drive::CommandFlags& f) { f.incrementalJog = on; });
}

Result DriveOptions::setWatchdog(bool on) {
    return commands_.write([on](drive::CommandFlags& f) { f.watchdogOn = on; });
}

Result DriveOptions::setAutoBrakeDisabled(bool disabled) {
    return commands_.write([disabled](drive::CommandFlags& f) {
        f.brakeEnabled = !disabled;
        f.out2 = disabled;
    });
}

Result DriveOptions::setAxisTorque(int item) {
    return commands_.write([item](drive::CommandFlags& f) { f.torqueActive = item == 1; });
}

Result DriveOptions::setOut1(bool on) {
    return commands_.write([on](drive::CommandFlags& f) { f.out1 = on; });
}

Result DriveOptions::setOut2(bool on) {
    return commands_.write([on](drive::CommandFlags& f) {
        f.out2 = on;
        f.brakeEnabled = !on;
    });
}

Result DriveOptions::setOut3(bool on) {
    return commands_.write([on](drive::CommandFlags& f) { f.out3 = on; });
}

Result DriveOptions::readCountDir(int& item) {
    int32_t value = 0;
    const int32_t r = link_.read(drive::Reg::countDir, value);
    if (r == 0) item = countDirItem(static_cast<uint16_t>(value));
    return r;
}

Result DriveOptions::readIncrementalJog(int& item) {
    const int32_t r = readControlWord();
    item = incrementalJogItem(lastControlWord_, masks());
    commands_.flags.incrementalJog = item == 1;
    return r;
}

Result DriveOptions::readWatchdog(int& item) {
    const int32_t r = readControlWord();
    item = watchdogItem(lastControlWord_, masks());
    commands_.flags.watchdogOn = item == 1;
    return r;
}

Result DriveOptions::readAutoBrake(int& item) {
    const int32_t r = readControlWord();
    item = autoBrakeItem(lastControlWord_, masks());
    commands_.flags.brakeEnabled = item == 0;
    return r;
}

Result DriveOptions::readAxisTorque(int& item) {
    const int32_t r = readControlWord();
    if (r != 0) return r;
    item = axisTorqueItem(lastControlWord_, masks());
    commands_.flags.torqueActive = item == 1;
    return r;
}

Result DriveOptions::readOutputs(int32_t modelIndex, Outputs& outputs) {
    const Outputs previous{commands_.flags.out1, commands_.flags.out2, commands_.flags.out3};
    const int32_t r = outputsReadControlWord(modelIndex) ? readControlWord() : Result(0);
    outputs = decodeOutputs(modelIndex, lastControlWord_, masks(), previous);
    commands_.flags.out1 = outputs.out1;
    commands_.flags.out2 = outputs.out2;
    commands_.flags.out3 = outputs.out3;
    return r;
}

}  // namespace selvane::params
