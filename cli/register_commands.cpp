#include "cli/register_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <span>
#include <vector>

#include "cli/cli_line_driver.h"
#include "cli/trace_writer.h"
#include "common/result.h"
#include "modbus/register_value.h"
#include "modbus/result_text.h"
#include "modbus/transaction.h"
#include "serial/open_line.h"

namespace selvane::cli {
namespace {

// The request of the command line: o.args holds the start register, then the
// count (reads) or the values (writes).
modbus::ModbusRequest requestOf(int32_t functionCode, const CliOptions& o) {
    modbus::ModbusRequest q;
    q.functionCode = functionCode;
    q.startRegister = static_cast<int32_t>(o.args[0]);
    switch (functionCode) {
        case 3:
        case 4: q.count = static_cast<int32_t>(o.args[1]); break;
        case 6:
            q.count = 1;
            modbus::encodeU16(static_cast<uint16_t>(o.args[1]), std::span(q.data).first<2>());
            break;
        default:
            q.count = static_cast<int32_t>(o.args.size() - 1);
            for (std::size_t i = 1; i < o.args.size(); ++i)
                modbus::encodeU16(static_cast<uint16_t>(o.args[i]),
                                  std::span(q.data).subspan(2 * (i - 1)).first<2>());
    }
    return q;
}

bool isRead(int32_t functionCode) { return functionCode == 3 || functionCode == 4; }

// One run of the command; prints register values only when asked.
int32_t runOnce(serial::SerialLink& link, int32_t functionCode, const CliOptions& o, bool print,
                std::ostream& out, modbus::ResultDetail& detail) {
    const int port = serial::SerialLink::activePort;
    const modbus::ModbusRequest q = requestOf(functionCode, o);
    serial::LinkGuard held = link.flags().acquire();
    const int32_t result = modbus::modbusTransaction(link, o.node, q, port, o.tracer);
    detail = modbus::resultDetail(link.record(port));
    std::vector<uint16_t> values;
    if (result == 0 && isRead(functionCode)) {
        const auto& rx = link.record(port).rxBuffer;
        for (int i = 0; i < q.count; ++i)
            values.push_back(modbus::replyRegister(rx, static_cast<std::size_t>(i)));
    }
    held.release();
    if (print)
        for (std::size_t i = 0; i < values.size(); ++i)
            out << (q.startRegister + static_cast<int32_t>(i)) << ' ' << values[i] << '\n';
    return result;
}

// transactions N ok K median_ms X max_ms Y
void printSummary(const std::vector<double>& times, int ok, std::ostream& out) {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.size() % 2 == 1
                              ? sorted[sorted.size() / 2]
                              : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
    char line[160];
    std::snprintf(line, sizeof line, "transactions %zu ok %d median_ms %.3f max_ms %.3f\n",
                  times.size(), ok, median, sorted.back());
    out << line;
}

// With --trace: the answers thrown away unread.
void printDiscarded(const CliOptions& o, CliLineDriver& driver, serial::SerialLink& link,
                    std::ostream& err) {
    // Through a Modbus TCP gateway: the frames thrown away unread (late
    // answers, or answers under another transaction id).
    if (o.trace && link.isOpen(serial::SerialLink::activePort)) {
        if (const uint32_t late = driver.discardedFrames(link.active().handle); late > 0)
            err << "gateway: " << late << " frame" << (late == 1 ? "" : "s")
                << " under another transaction id thrown away\n";
    }
    // On a line or through a transparent gateway: late replies the master
    // read and threw away after a failed transaction.
    if (o.tracer != nullptr) {
        if (const uint64_t late = o.tracer->lateDiscarded(); late > 0)
            err << "late: " << late << " late repl" << (late == 1 ? "y" : "ies")
                << " thrown away\n";
    }
}

int runRegisters(int32_t functionCode, const CliOptions& o, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>* interrupted) {
    CliLineDriver driver(o);
    serial::SerialLink link(driver);
    if (!openCommandLine(link, o, err)) return 1;
    std::vector<double> times;
    int ok = 0;
    bool stopped = false;
    for (int r = 0; r < o.repeat; ++r) {
        if (interrupted != nullptr && interrupted->load()) {
            stopped = true;
            break;
        }
        const auto t0 = std::chrono::steady_clock::now();
        modbus::ResultDetail detail;
        const int32_t result = runOnce(link, functionCode, o, r == o.repeat - 1, out, detail);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        if (result == 0) {
            ++ok;
            continue;
        }
        // A read or write that failed on the port itself (not a silent or
        // garbled drive) is a hang-up or a pulled adapter: it will not mend.
        const bool portFailed = (result & modbus::amount::ioFailed) != 0;
        if (o.repeat == 1 || r == o.repeat - 1 || portFailed)
            err << "transaction failed: " << modbus::describeResult(result, detail) << " (result "
                << hexCode(result) << ")\n";
        // Through a gateway: why the connection ended.
        if (const std::string fault = driver.lineFault(link.active().handle); !fault.empty())
            err << fault << "\n";
        if (portFailed) {
            if (o.repeat > 1)
                err << "the port failed: stopping after " << r + 1 << " of " << o.repeat
                    << " transactions\n";
            break;
        }
    }
    if (o.repeat > 1 && !times.empty()) printSummary(times, ok, out);
    printDiscarded(o, driver, link, err);
    if (stopped) return exitInterrupted;
    return ok == o.repeat ? 0 : 1;
}

}  // namespace

int readHoldingCommand(const CliOptions& o, std::ostream& out, std::ostream& err,
                       const std::atomic<bool>* interrupted) {
    return runRegisters(3, o, out, err, interrupted);
}

int readInputCommand(const CliOptions& o, std::ostream& out, std::ostream& err,
                     const std::atomic<bool>* interrupted) {
    return runRegisters(4, o, out, err, interrupted);
}

int writeSingleCommand(const CliOptions& o, std::ostream& out, std::ostream& err,
                       const std::atomic<bool>* interrupted) {
    return runRegisters(6, o, out, err, interrupted);
}

int writeMultipleCommand(const CliOptions& o, std::ostream& out, std::ostream& err,
                         const std::atomic<bool>* interrupted) {
    return runRegisters(16, o, out, err, interrupted);
}

}  // namespace selvane::cli
