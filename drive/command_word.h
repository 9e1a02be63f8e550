#pragma once
// The drive is commanded through one holding register, the control word.
// The tool keeps the wanted state of every bit it governs in CommandFlags and
// writes the register by reading it first and forcing each governed bit to
// its flag, so bits it does not govern (bit 5) keep the drive's value.
//
//   bit  0 jog +            1 = jogging (held while the button is held)
//   bit  1 jog -            1 = jogging
//   bit  2 stop             0 = stop (1 while not stopping)
//   bit  3 alarm reset      pulse 0 -> 1 -> 0
//   bit  4 incremental jog  1 = each jog is one jog step
//   bit  6 start            pulse 0 -> 1 -> 0
//   bit  7 emergency        0 = emergency stop (1 while none)
//   bit  8 watchdog         1 = on
//   bit  9 store params     pulse: commit the parameters written
//   bit 10 load defaults    pulse: restore the drive's own defaults
//   bit 11 set preset       pulse: the position becomes the preset value
//   bit 12 axis torque      polarity by layout (see torqueBit)
//   bit 13 OUT 1            1 = on
//   bit 14 auto brake off / OUT 2 (layout 0)
//   bit 15 OUT 3            layout 0 only
#include <cstdint>
#include <functional>

#include "common/result.h"
#include "drive/drive_link.h"

namespace selvane::drive {

struct CommandFlags {
    bool jogPlus = false;
    bool jogMinus = false;
    bool stop = false;
    bool alarmReset = false;
    bool incrementalJog = false;
    bool start = false;
    bool emergency = false;
    bool watchdogOn = false;
    bool storeParams = false;
    bool loadDefaults = false;
    bool setPreset = false;
    bool torqueActive = false;
    bool out1 = false;
    bool brakeEnabled = false;
    bool out2 = false;
    bool out3 = false;
};

// The control-word bit of each flag for the identified layout; all zero until
// a drive is identified.
struct CommandMasks {
    uint16_t jogPlus = 0;
    uint16_t jogMinus = 0;
    uint16_t stop = 0;
    uint16_t alarmReset = 0;
    uint16_t incrementalJog = 0;
    uint16_t start = 0;
    uint16_t emergency = 0;
    uint16_t watchdogOn = 0;
    uint16_t storeParams = 0;
    uint16_t loadDefaults = 0;
    uint16_t setPreset = 0;
    uint16_t torqueActive = 0;
    uint16_t out1 = 0;
    uint16_t brakeEnabled = 0;
    uint16_t out2 = 0;
    uint16_t out3 = 0;
    // Layout 1 drives release the torque with the bit set, layout 0 drives
    // hold it with the bit set.
    int torquePolarity = 0;
};

// The masks of layout 1 or 0: the same bits, except that layout 1 has no
// OUT 2 / OUT 3 bits (masks 0) and torque polarity 1. Any other value gives
// the all-zero masks.
CommandMasks commandMasksFor(int32_t deviceProfile);

// Bit 12 is set when (torque active) XOR (polarity 1).
bool torqueBit(const CommandFlags& flags, const CommandMasks& masks);

// The word to write back: the word read with every governed bit forced, in
// the drive's order (OUT 2 after the brake, so in layout 0 it decides bit 14).
uint16_t composeControlWord(uint16_t wordRead, const CommandFlags& flags,
                            const CommandMasks& masks);

// Sets the option flags (incremental jog, watchdog, auto brake, axis torque,
// OUT 1..3) so that composeControlWord writes their bits back as the word
// holds them; with emergencyToo, the emergency flag as well (bit 7 low: an
// emergency stop stands). The motion flags (jogs, start, stop, pulses) are
// left alone.
void adoptControlWord(uint16_t word, CommandFlags& flags, const CommandMasks& masks,
                      bool emergencyToo);

// Reads the control word, forces the governed bits and writes it back with
// function 6, under one hold of the link. Returns the read's result when it
// failed (nothing written: no bit is ever written back from a word that was
// not read), else the write's, which is 0 only when the drive's echo
// confirmed the word. wordRead, when given, receives the word the drive held.
Result writeControlWord(DriveLink& link, const CommandFlags& flags, const CommandMasks& masks,
                        uint16_t* wordRead = nullptr);
// The same with the word to write made from the word read by compose.
using ComposeWord = std::function<uint16_t(uint16_t wordRead)>;
Result writeControlWord(DriveLink& link, const ComposeWord& compose);

}  // namespace selvane::drive
