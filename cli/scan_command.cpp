/*
 * Probes node addresses one after another, at one or more pairs of baud rate and parity, and
 * prints a line for each node that is not absent. readScanWords has to run first: it fills the
 * node, baud and parity lists in the options. runScanCommand then walks those lists as nested
 * loops, opening the line for each pair, and hands what it finds to printFound. Results go to out
 * and progress to err, so CSV rows can be piped without messages mixed in.
 */
#include "cli/scan_command.h"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <vector>

#include "cli/cli_line_driver.h"
#include "cli/command_words.h"
#include "cli/trace_writer.h"
#include "common/csv.h"
#include "drive/drive_link.h"
#include "drive/identity.h"
#include "drive/scan.h"
#include "serial/open_line.h"
#include "serial/parity.h"

namespace selvane::cli {
namespace {

std::string lineText(uint32_t baud, serial::Parity parity) {
    return std::to_string(baud) + " baud " + std::string(serial::parityName(parity)) + " parity";
}

// Absent leaves the switch for the shared return, so a value outside the enumeration reads as
// absent too.
std::string presenceWord(drive::Presence p) {
    switch (p) {
        case drive::Presence::Present: return "present";
        case drive::Presence::Doubtful: return "doubtful";
        case drive::Presence::Absent: break;
    }
    return "absent";
}

// Without an identification, model and version stay empty. The text form then shows the presence
// word and the detail instead, while the CSV form keeps its seven columns, in the order of the
// header that runScanCommand prints.
void printFound(const drive::NodeFound& f, uint32_t baud, serial::Parity parity, bool csv,
                std::ostream& out) {
    const std::string model =
        f.identified ? drive::modelName(f.identity.modelIndex, f.identity.brakeVariant != 0) +
                           drive::powerText(f.identity.powerIndex)
                     : std::string();
    const std::string version = f.identified ? f.identity.swVersionText : std::string();
    if (csv) {
        // std::endl flushes, so a reader on a pipe gets the row while the scan is still going on.
        out << int(f.node) << ',' << baud << ',' << serial::parityName(parity) << ','
            << presenceWord(f.presence) << ',' << csvField(model) << ',' << csvField(version) << ','
            << csvField(f.detail) << std::endl;
        return;
    }
    out << "node " << int(f.node) << ", " << lineText(baud, parity) << ": ";
    if (f.identified)
        out << model << ", software " << version;
    else
        out << presenceWord(f.presence) << ", " << f.detail;
    out << std::endl;
}

}  // namespace

bool readScanWords(const CommandDef& self, const std::vector<std::string>& words, CliOptions& o,
                   std::string& error) {
    // The defaults must be set before the loop: take() below works on the same options, and a
    // default set later would overwrite what was given.
    o.scanNodes.clear();
    for (int n = 1; n <= 247; ++n) o.scanNodes.push_back(static_cast<uint8_t>(n));
    o.scanBauds = {o.baud};
    o.scanParities = {o.parity};
    const CommandForm& form = *o.form;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Without "=", find returns npos and substr keeps the whole word, so --name=5 and --name
        // both give --name.
        const std::string name = words[i].substr(0, words[i].find('='));
        const OptionDef* option = findOption(form.options, name);
        if (option == nullptr) {
            error = name.rfind("--", 0) == 0
                        ? "unknown option " + name + " for " + std::string(self.name)
                        : std::string(self.name) + " takes no argument " + name;
            return false;
        }
        // Without "=", the next word is the value, whatever it is.
        std::string value;
        if (!valueAfterFile(*option, words, i, value)) {
            error = name + (option->isFlag() ? " takes no value" : " needs a value");
            return false;
        }
        if (!option->take(value, o, error)) return false;
    }
    return true;
}

int runScanCommand(const CliOptions& o, std::ostream& out, std::ostream& err,
                   const std::atomic<bool>* interrupted) {
    CliLineDriver driver(o);
    serial::SerialLink link(driver);
    drive::DriveLink drive(link);
    drive.traffic = o.tracer;
    if (o.csv) out << "node,baud,parity,presence,model,software_version,detail" << std::endl;
    int present = 0;
    // Through a gateway the line's speed and parity are set on the gateway:
    // one pass over the nodes, whatever was asked for.
    std::vector<uint32_t> bauds = o.scanBauds;
    std::vector<serial::Parity> parities = o.scanParities;
    // The product is the number of passes asked for: three speeds and two parities would make 6.
    // resize(1) keeps the first of each; a single pair goes through without the message.
    if (net::isNetworkName(o.port) && bauds.size() * parities.size() > 1) {
        err << "through a gateway the line's speed and parity are the gateway's: one pass\n";
        bauds.resize(1);
        parities.resize(1);
    }
    for (const uint32_t baud : bauds) {
        for (const serial::Parity parity : parities) {
            // A setting that cannot be opened ends the whole scan with 1, even if earlier passes
            // found drives.
            if (!openCommandLine(link, o, baud, parity, err)) return 1;
            err << "scan: " << o.scanNodes.size() << " nodes at " << lineText(baud, parity) << "\n";
            const auto began = std::chrono::steady_clock::now();
            for (const uint8_t node : o.scanNodes) {
                // Looked at between nodes, so a probe under way is finished first.
                if (interrupted != nullptr && interrupted->load()) {
                    err << "scan: interrupted at node " << int(node) << "; " << present
                        << " found\n";
                    return exitInterrupted;
                }
                const drive::NodeFound f = drive::probeNode(drive, node);
                if (f.presence == drive::Presence::Absent) continue;
                // Doubtful nodes are printed but not counted, so a scan that finds nothing else
                // exits with 1. The count runs on over the passes.
                if (f.presence == drive::Presence::Present) ++present;
                printFound(f, baud, parity, o.csv, out);
            }
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            char took[32];
            std::snprintf(took, sizeof took, "%.1f", s);
            err << "scan: " << lineText(baud, parity) << " done in " << took << " s\n";
        }
    }
    err << "scan: " << present << (present == 1 ? " drive" : " drives") << " found\n";
    return present > 0 ? 0 : 1;
}

}  // namespace selvane::cli
