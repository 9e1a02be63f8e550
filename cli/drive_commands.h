#pragma once
// The drive commands of selvane-cli: identify, status, move, jog, stop,
// emergency, reset, preset and watch, each through the identification, live
// readings, motion commands, polling rotation and parameter entry the window
// uses. Each runs on the drive identified on the open port, its control
// word's options taken for the commands that write it (see the command
// table).
#include <atomic>
#include <iosfwd>

#include "cli/cli.h"
#include "cli/drive_session.h"

namespace selvane::cli {

// Exit status: 0 done; 1 the drive could not be commanded, refused the
// target, did not reach it in time, reports an alarm during a move, or a
// transaction failed; exitInterrupted when interrupted was set (a move or
// jog under way is stopped first; watch commands nothing).
int identifyCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                    const std::atomic<bool>* interrupted);
int statusCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                  const std::atomic<bool>* interrupted);
int moveCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                const std::atomic<bool>* interrupted);
int jogCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
               const std::atomic<bool>* interrupted);
int stopCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                const std::atomic<bool>* interrupted);
int emergencyCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                     const std::atomic<bool>* interrupted);
int resetCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>* interrupted);
int presetCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                  const std::atomic<bool>* interrupted);
int watchCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>* interrupted);

}  // namespace selvane::cli
