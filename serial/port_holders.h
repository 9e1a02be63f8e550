#pragma once
// Which processes have a serial device open, found through /proc/PID/fd.
#include <string>
#include <vector>

#include "serial/open_failure.h"

namespace selvane::serial {

// The processes that have the device open, by pid. Processes of other users
// are found only where this one may read their /proc entries (root may read
// all). This process is left out unless asked for. On a pseudo-terminal, a
// process that also holds the terminal's master side is the far end of the
// line (a simulated drive, a terminal emulator's own end) and is left out too.
std::vector<PortHolder> processesHolding(const std::string& devicePath, bool includeThisProcess);

}  // namespace selvane::serial
