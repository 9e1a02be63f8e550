#pragma once
// selvane-cli params: the drive's setup as the parameter pages show and set
// it, and a backup of it to put back.
//   params show [normal|advanced|extended|all]   NAME VALUE lines
//   params set NAME VALUE                        checked, written, committed,
//                                                read back
//   params save FILE                             the whole setup to a file
//   params load FILE [--dry-run] [--force]       the file back into the drive
#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/drive_session.h"

namespace selvane::cli {

// Reads the words after "params" into the options; false with a message.
bool readParamsWords(const CommandDef& self, const std::vector<std::string>& words,
                     CliOptions& options, std::string& error);

// params save: the file was saved, but params load would refuse some of its
// values on a drive that holds others (they lie outside the entry rules).
constexpr int savedWithWarnings = 3;

// The params commands on the drive identified (for set and load, its control
// word's options taken). Exit status: 0 done; 1 the drive could not be read,
// a value was refused (nothing written), a file was refused (nothing
// written), a write or commit was not confirmed, or the drive did not take a
// value; savedWithWarnings (above).
int paramsShowCommand(DriveSession& s, const CliOptions& options, std::ostream& out,
                      std::ostream& err, const std::atomic<bool>* interrupted);
int paramsSetCommand(DriveSession& s, const CliOptions& options, std::ostream& out,
                     std::ostream& err, const std::atomic<bool>* interrupted);
int paramsSaveCommand(DriveSession& s, const CliOptions& options, std::ostream& out,
                      std::ostream& err, const std::atomic<bool>* interrupted);
int paramsLoadCommand(DriveSession& s, const CliOptions& options, std::ostream& out,
                      std::ostream& err, const std::atomic<bool>* interrupted);

}  // namespace selvane::cli
