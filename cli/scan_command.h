#pragma once
// selvane-cli scan: the drives that answer on a line, node by node, at one
// or more line settings.
#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"

namespace selvane::cli {

// The words after "scan", each one of its options (see the command table):
// "--name=value" or "--name" and the next word, whatever it is. Without them
// every node is asked, at the line given before the command.
bool readScanWords(const CommandDef& self, const std::vector<std::string>& words,
                   CliOptions& options, std::string& error);

// One line per drive found, as found; progress on err. Exit 0 when a drive
// answered, 1 when none did or the port cannot be opened, exitInterrupted
// after Ctrl-C (with what was found so far).
int runScanCommand(const CliOptions& options, std::ostream& out, std::ostream& err,
                   const std::atomic<bool>* interrupted);

}  // namespace selvane::cli
