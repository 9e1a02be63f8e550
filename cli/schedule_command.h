#pragma once
// selvane-cli schedule: schedule files checked against the drive, run, and
// written, with the same reader, check and run as the window's schedule page.
#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"

namespace selvane::cli {

// Reads "check FILE", "run FILE [--loop]" or
// "save FILE --step TARGET:SECONDS... [--loop]" (the words after "schedule")
// into the options; false with a message otherwise.
bool readScheduleWords(const CommandDef& self, const std::vector<std::string>& words,
                       CliOptions& options, std::string& error);

// The schedule commands; the file is read (and, for run and check, found
// well formed) before the port is opened. Exit status: 0 done; 1 the file
// cannot be read, is not a regular file or is malformed, the drive cannot be
// identified or commanded, a step lies outside the target window, the drive
// reports an alarm before or during the run, a save failed, or a run ended
// because a step's target or start pulse did not reach the drive, the drive
// stopped answering, or a stop pulse did not reach the drive (the reason on
// err); exitInterrupted when a run was stopped by interrupted (with its stop
// pulses).
int scheduleCheckCommand(const CliOptions& options, std::ostream& out, std::ostream& err,
                         const std::atomic<bool>* interrupted);
int scheduleRunCommand(const CliOptions& options, std::ostream& out, std::ostream& err,
                       const std::atomic<bool>* interrupted);
int scheduleSaveCommand(const CliOptions& options, std::ostream& out, std::ostream& err,
                        const std::atomic<bool>* interrupted);

}  // namespace selvane::cli
