#include "drive/command_word.h"

namespace selvane::drive {
namespace {

void force(uint16_t& word, uint16_t mask, bool on) {
    if (on)
        word = static_cast<uint16_t>(word | mask);
    else
        word = static_cast<uint16_t>(word & ~mask);
}

}  // namespace

CommandMasks commandMasksFor(int32_t deviceProfile) {
    CommandMasks m;
    if (deviceProfile != 0 && deviceProfile != 1) return m;
    m.jogPlus = 1U << 0;
    m.jogMinus = 1U << 1;
    m.stop = 1U << 2;
    m.alarmReset = 1U << 3;
    m.incrementalJog = 1U << 4;
    m.start = 1U << 6;
    m.emergency = 1U << 7;
    m.watchdogOn = 1U << 8;
    m.storeParams = 1U << 9;
    m.loadDefaults = 1U << 10;
    m.setPreset = 1U << 11;
    m.torqueActive = 1U << 12;
    m.out1 = 1U << 13;
    m.brakeEnabled = 1U << 14;
    if (deviceProfile == 0) {
        m.out2 = 1U << 14;
        m.out3 = 1U << 15;
        m.torquePolarity = 0;
    } else {
        m.torquePolarity = 1;
    }
    return m;
}

bool torqueBit(const CommandFlags& flags, const CommandMasks& masks) {
    return flags.torqueActive != (masks.torquePolarity == 1);
}

uint16_t composeControlWord(uint16_t wordRead, const CommandFlags& f, const CommandMasks& m) {
    uint16_t w = wordRead;
    force(w, m.jogMinus, f.jogMinus);
    force(w, m.jogPlus, f.jogPlus);
    force(w, m.start, f.start);
    force(w, m.stop, !f.stop);
    force(w, m.incrementalJog, f.incrementalJog);
    force(w, m.watchdogOn, f.watchdogOn);
    force(w, m.brakeEnabled, !f.brakeEnabled);
    force(w, m.torqueActive, torqueBit(f, m));
    force(w, m.loadDefaults, f.loadDefaults);
    force(w, m.storeParams, f.storeParams);
    force(w, m.emergency, !f.emergency);
    force(w, m.alarmReset, f.alarmReset);
    force(w, m.setPreset, f.setPreset);
    force(w, m.out1, f.out1);
    force(w, m.out2, f.out2);
    force(w, m.out3, f.out3);
    return w;
}

void adoptControlWord(uint16_t word, CommandFlags& f, const CommandMasks& m, bool emergencyToo) {
    const auto set = [word](uint16_t mask) { return mask != 0 && (word & mask) != 0; };
    f.incrementalJog = set(m.incrementalJog);
    f.watchdogOn = set(m.watchdogOn);
    f.brakeEnabled = !set(m.brakeEnabled);
    // Bit 12 = torqueActive XOR (polarity 1), so torqueActive = bit XOR (polarity 1).
    f.torqueActive = set(m.torqueActive) != (m.torquePolarity == 1);
    f.out1 = set(m.out1);
    f.out2 = set(m.out2);
    f.out3 = set(m.out3);
    if (emergencyToo && m.emergency != 0) f.emergency = (word & m.emergency) == 0;
}

Result writeControlWord(DriveLink& link, const CommandFlags& flags, const CommandMasks& masks,
                        uint16_t* wordRead) {
    return writeControlWord(link, [&](uint16_t word) {
        if (wordRead != nullptr) *wordRead = word;
        return composeControlWord(word, flags, masks);
    });
}

Result writeControlWord(DriveLink& link, const ComposeWord& compose) {
    if (!link.portOpen()) return portNotOpen;
    const serial::LinkGuard held = link.acquire();
    int32_t value = 0;
    const Result read = link.read(held, Reg::controlWord, value);
    if (!read.ok()) return read;
    return link.write(held, Reg::controlWord, compose(static_cast<uint16_t>(value)));
}

}  // namespace selvane::drive
