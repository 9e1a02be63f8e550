#pragma once
// The drive commands of selvane-cli: status, move, jog, stop, emergency,
// reset, preset and watch, each through the identification, live readings,
// motion commands, polling rotation and parameter entry the window uses.
#include <atomic>
#include <iosfwd>
#include <string>

#include "cli/cli.h"
#include "serial/serial_link.h"

namespace selvane::cli {

bool isDriveCommand(const std::string& command);
// Whether the command writes the control word.
bool commandsTheAxis(const std::string& command);
// Whether it is one of the motion buttons', which a fieldbus drive takes over
// the serial link only while that has command authority (preset is not).
bool needsAuthority(const std::string& command);

// Runs a drive command on the open port. Exit status: 0 done; 1 the drive
// could not be identified or commanded, refused the target, did not reach
// it in time, reports an alarm during a move, or a transaction
// failed; exitInterrupted when interrupted was set (a move or jog under way
// is stopped first; watch commands nothing).
int runDriveCommand(serial::SerialLink& serial, const CliOptions& o, std::ostream& out,
                    std::ostream& err, const std::atomic<bool>* interrupted);

}  // namespace selvane::cli
