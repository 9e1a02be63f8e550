#include "cli/several_drives.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <sstream>
#include <vector>

namespace selvane::cli {
namespace {

// A command's lines as one: "a; b; c", spaces of alignment squeezed.
std::string oneLine(const std::string& text) {
    std::string line;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        std::string squeezed;
        for (const char c : l)
            if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
        while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
        if (squeezed.empty()) continue;
        if (!line.empty()) line += "; ";
        line += squeezed;
    }
    return line;
}

}  // namespace

std::string perDriveFile(const std::string& path, uint8_t node, const std::string& model) {
    std::string safe;
    for (const char c : model)
        safe += (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-') ? c : '_';
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : std::string();
    return stem + "-node" + std::to_string(node) + "-" + safe + extension;
}

namespace {

// How bad an exit status is: a save done with warnings (3) weighs less than a
// failure (1), wrong arguments (2) or an interruption.
int severity(int status) { return status == 3 ? 1 : status == 0 ? 0 : status + 1; }

}  // namespace

int runForEachNode(const CliOptions& options, std::ostream& out, std::ostream& err,
                   const std::atomic<bool>* interrupted, const RunOne& runOne) {
    int worst = 0;
    for (const uint8_t node : options.nodes) {
        if (interrupted != nullptr && interrupted->load()) return exitInterrupted;
        CliOptions o = options;
        o.nodes = {node};
        o.node = node;
        std::ostringstream oneOut;
        std::ostringstream oneErr;
        // params save names each drive's file by its node and the model
        // it identifies.
        o.fileNamedByDrive = o.command == "params";
        const int status = runOne(o, oneOut, oneErr);
        if (severity(status) > severity(worst)) worst = status;
        const std::string said = oneLine(status == 0 ? oneOut.str() : oneErr.str());
        (status == 0 ? out : err) << "node " << int(node) << ": " << said << std::endl;
    }
    return worst;
}

}  // namespace selvane::cli
