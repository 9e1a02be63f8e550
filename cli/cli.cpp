#include "cli/cli.h"

#include <optional>
#include <ostream>

#include "cli/cli_line_driver.h"
#include "cli/command_table.h"
#include "cli/drive_session.h"
#include "cli/several_drives.h"
#include "cli/trace_writer.h"
#include "serial/open_line.h"

namespace selvane::cli {
namespace {

// A command of the identified drive: the port opened, the drive identified
// and, for a command that writes the control word, its options taken.
int runOnDrive(const CliOptions& o, std::ostream& out, std::ostream& err,
               const std::atomic<bool>* interrupted) {
    CliLineDriver driver(o);
    serial::SerialLink link(driver);
    if (!openCommandLine(link, o, err)) return 1;
    DriveSession s(link, o.node, o.tracer);
    s.reopen = [&link, &o] { return serial::openWithLine(link, o.port, o.baud, o.parity) == 0; };
    if (!startOnDrive(s, *o.form, err)) return 1;
    return o.form->onDrive(s, o, out, err, interrupted);
}

}  // namespace

int run(const CliOptions& options, std::ostream& out, std::ostream& err,
        const std::atomic<bool>* interrupted) {
    if (options.nodes.size() > 1)
        return runForEachNode(
            options, out, err, interrupted,
            [interrupted](const CliOptions& one, std::ostream& o, std::ostream& e) {
                return run(one, o, e, interrupted);
            });
    // --trace: the commands hand the writer to the drive link.
    std::optional<TraceWriter> tracer;
    CliOptions o = options;
    if (o.trace) {
        tracer.emplace(err);
        o.tracer = &*tracer;
    }
    if (o.form->onDrive != nullptr) return runOnDrive(o, out, err, interrupted);
    return o.form->run(o, out, err, interrupted);
}

bool catchesInterrupts(const CliOptions& o) { return o.repeat > 1 || o.form->interruptible; }

}  // namespace selvane::cli
