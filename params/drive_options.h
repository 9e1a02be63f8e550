#pragma once
// The drive options behind the selectors, over the drive link, the same for
// the window and the command-line tool: the counting direction is a register
// of its own, the others are bits of the control word written through the
// command flags (each change a read-modify-write of the word). Every
// read-back reads the drive, decodes what it holds into the item index the
// selector shows and puts the flag to match, so that the next control-word
// write (by anybody) writes back what the drive held.
#include <atomic>
#include <cstdint>

#include "common/result.h"
#include "drive/drive_link.h"
#include "drive/motion_commands.h"
#include "params/selectors.h"

namespace selvane::params {

OptionMasks optionMasksOf(const drive::CommandMasks& masks);

class DriveOptions {
public:
    // lastControlWord: the control word as last read by any reader of it
    // (these read-backs, the schedule runner's bit operations).
    DriveOptions(drive::DriveLink& link, drive::MotionCommands& commands,
                 std::atomic<uint16_t>& lastControlWord)
        : link_(link), commands_(commands), lastControlWord_(lastControlWord) {}

    // Reads the control word into lastControlWord; -1 with the port closed.
    Result readControlWord();

    // Writes the counting direction (function 6, no commit follows).
    Result writeCountDir(int item);

    // The option setters: set the flags and write the control word (the
    // change is made once the word was read, after the option bits the
    // commands take from the drive; a word that could not be read changes no
    // flag). The auto brake and OUT 2 share a bit: each sets the other's flag
    // to the opposite.
    Result setIncrementalJog(bool on);
    Result setWatchdog(bool on);
    Result setAutoBrakeDisabled(bool disabled);
    Result setAxisTorque(int item);
    Result setOut1(bool on);
    Result setOut2(bool on);
    Result setOut3(bool on);

    // Read-backs; each returns the result of its read. countDir and axis
    // torque leave item as it was when the read failed; the others decode
    // lastControlWord whatever the read gave (a failed read shows the state
    // last seen by any reader).
    Result readCountDir(int& item);
    Result readIncrementalJog(int& item);
    Result readWatchdog(int& item);
    Result readAutoBrake(int& item);
    Result readAxisTorque(int& item);
    // Models 0 and 1 read the control word (model 1 leaves OUT 3 as it was);
    // the others have no outputs: all off, nothing read, result 0.
    Result readOutputs(int32_t modelIndex, Outputs& outputs);

private:
    OptionMasks masks() const { return optionMasksOf(commands_.masks); }

    drive::DriveLink& link_;
    drive::MotionCommands& commands_;
    std::atomic<uint16_t>& lastControlWord_;
};

}  // namespace selvane::params
