#pragma once
// The register commands of selvane-cli: one Modbus request as it is given,
// read-holding (function 3), read-input (4), write-single (6) and
// write-multiple (16), with no identification first; --repeat runs it N
// times and prints the timing figures.
#include <atomic>
#include <iosfwd>

#include "cli/cli.h"

namespace selvane::cli {

// Exit status: 0 every run succeeded; 1 one failed, or the port cannot be
// opened; exitInterrupted when interrupted during a --repeat run (the summary
// so far is printed). A run of --repeat stops early at a port that fails (a
// hang-up, an adapter pulled out): that will not mend itself.
int readHoldingCommand(const CliOptions& o, std::ostream& out, std::ostream& err,
                       const std::atomic<bool>* interrupted);
int readInputCommand(const CliOptions& o, std::ostream& out, std::ostream& err,
                     const std::atomic<bool>* interrupted);
int writeSingleCommand(const CliOptions& o, std::ostream& out, std::ostream& err,
                       const std::atomic<bool>* interrupted);
int writeMultipleCommand(const CliOptions& o, std::ostream& out, std::ostream& err,
                         const std::atomic<bool>* interrupted);

}  // namespace selvane::cli
