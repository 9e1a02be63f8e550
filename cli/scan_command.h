#pragma once
// selvane-cli scan: the drives that answer on a line, node by node, at one
// or more line settings.
#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace selvane::cli {

// The words after "scan": [--nodes LIST] [--baud 9600|19200|all]
// [--parity none|odd|even|all] [--csv]. LIST is numbers and ranges, "1-247"
// or "1,3,10-20". The line defaults to the one given before the command.
bool parseScanArguments(const std::vector<std::string>& words, CliOptions& options,
                        std::string& error);

// One line per drive found, as found; progress on err. Exit 0 when a drive
// answered, 1 when none did or the port cannot be opened, exitInterrupted
// after Ctrl-C (with what was found so far).
int runScanCommand(const CliOptions& options, std::ostream& out, std::ostream& err,
                   const std::atomic<bool>* interrupted);

}  // namespace selvane::cli
