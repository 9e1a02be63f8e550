#pragma once
// identify, status and params save for a list of nodes (--node 1,3,7): the
// command runs for each drive in turn, each drive's outcome on a line of its
// own ("node 3: ..."); the exit status is the worst of them. params save
// writes one file per drive, its name the given one with the node and the
// model before the extension: setup.params -> setup-node3-MOD-B.params.
#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "cli/cli.h"

namespace selvane::cli {

// The file of one drive for params save: the node and the model (letters,
// digits and '-' kept, anything else '_') before the extension.
std::string perDriveFile(const std::string& path, uint8_t node, const std::string& model);

using RunOne = std::function<int(const CliOptions&, std::ostream&, std::ostream&)>;
int runForEachNode(const CliOptions& options, std::ostream& out, std::ostream& err,
                   const std::atomic<bool>* interrupted, const RunOne& runOne);

}  // namespace selvane::cli
