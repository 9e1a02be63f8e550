#pragma once
// What every drive command of selvane-cli starts from: the drive identified
// on the open port as the window identifies it, with the live readings and
// the motion commands the window uses over the same link.
#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "cli/command_table.h"
#include "cli/trace_writer.h"
#include "drive/drive_link.h"
#include "drive/identity.h"
#include "drive/live_readings.h"
#include "drive/motion_commands.h"
#include "serial/serial_link.h"

namespace selvane::cli {

class DriveSession {
public:
    // With a tracer, every transaction of the session is printed.
    DriveSession(serial::SerialLink& serial, uint8_t node, TraceWriter* tracer = nullptr);

    // Identifies the drive; on failure says why on err and returns false.
    bool identify(std::ostream& err);
    // Before the first write of the control word: with needAuthority,
    // refuses a fieldbus drive whose serial link has no command authority
    // (the window disables its motion buttons then); takes the option bits
    // and the emergency state the drive's control word holds into the
    // command flags, as the window's option read-backs do, so that a command
    // changes none of them. False with the reason on err.
    bool takeCommand(bool needAuthority, std::ostream& err);

    // A failed result in words, with the detail of the port.
    std::string describe(int32_t result);

    // When the port's line went away (an adapter pulled out), closes it and
    // opens the same port again with reopen; true when the line is there.
    bool recoverLine();
    // Sends a stop, emergency or jog release that the drive has not
    // confirmed again, every tick for up to ms (opening a port whose line
    // went away again); true once nothing is pending.
    bool deliverPending(uint32_t ms);
    // What is pending, in words: "the stop", "the emergency stop", "the jog
    // release".
    std::string pendingText() const;

    // Opens the port again by its name with the line of the command; set by
    // the caller that opened it.
    std::function<bool()> reopen;

    serial::SerialLink& serial;
    drive::DriveLink link;
    drive::DeviceIdentity identity;
    drive::LiveReadings live{link};
    drive::MotionCommands commands;
    TraceWriter* tracer = nullptr;
};

// How a command of the table begins on the open port: the drive identified
// when its form needs it so, and for a form that writes the control word its
// options taken (refused without command authority where the form needs
// that). False with the reason on err.
bool startOnDrive(DriveSession& s, const CommandForm& form, std::ostream& err);

// "0x%0*X" of the value: a register or a 32-bit code, never sign-extended.
std::string hexText(uint32_t value, int width = 0);

// True when a result is a failure of the port itself (a hang-up, an adapter
// pulled out), which no retry mends.
bool portFailed(int32_t result);

// Sleeps for ms in short steps; false as soon as interrupted is set.
bool sleepUnlessInterrupted(uint32_t ms, const std::atomic<bool>* interrupted);

// How long a stop, emergency or jog release the drive did not confirm is
// sent again before a command gives up on it.
constexpr uint32_t stoppingRetryMs = 2000;

}  // namespace selvane::cli
