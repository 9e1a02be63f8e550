#include "cli/cli.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

#include "common/strict_int.h"
#include "drive/identification.h"
#include "i18n/texts.h"
#include "modbus/result_text.h"
#include "modbus/transaction.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"

namespace selvane::cli {
namespace {

struct CommandSpec {
    const char* name;
    std::size_t minArgs;
    std::size_t maxArgs;
};
constexpr CommandSpec kCommands[] = {
    {"read-holding", 2, 2}, {"read-input", 2, 2},
    {"write-single", 2, 2}, {"write-multiple", 2, 1 + modbus::maxWriteCount},
    {"identify", 0, 0},
};

const CommandSpec* findCommand(const std::string& name) {
    for (const CommandSpec& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

bool parseNumber(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    const auto v = tryParseInt(text);
    if (!v || *v < low || *v > high) return false;
    out = *v;
    return true;
}

std::string hex(int32_t code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(code));
    return buf;
}

// One run of the command; prints register values only when asked.
int32_t runOnce(serial::SerialLink& link, const CliOptions& o, bool print, std::ostream& out) {
    const int port = serial::SerialLink::activePort;
    modbus::ModbusRequest q;
    const auto start = static_cast<uint16_t>(o.args[0]);
    if (o.command == "read-holding" || o.command == "read-input") {
        q.functionCode = o.command == "read-holding" ? 3 : 4;
        q.count = static_cast<int32_t>(o.args[1]);
    } else if (o.command == "write-single") {
        q.functionCode = 6;
        q.count = 1;
        q.data[0] = static_cast<uint8_t>(o.args[1] >> 8);
        q.data[1] = static_cast<uint8_t>(o.args[1] & 0xFF);
    } else {
        q.functionCode = 16;
        q.count = static_cast<int32_t>(o.args.size() - 1);
        for (std::size_t i = 1; i < o.args.size(); ++i) {
            q.data[2 * (i - 1)] = static_cast<uint8_t>(o.args[i] >> 8);
            q.data[2 * (i - 1) + 1] = static_cast<uint8_t>(o.args[i] & 0xFF);
        }
    }
    serial::LinkGuard held = link.flags().acquire();
    const int32_t result =
        modbus::modbusTransaction(link, o.node, static_cast<uint8_t>(q.functionCode), start,
                                  static_cast<uint16_t>(q.count), q.data.data(), port);
    std::vector<int> values;
    if (result == 0 && (q.functionCode == 3 || q.functionCode == 4)) {
        const auto& rx = link.record(port).rxBuffer;
        for (int i = 0; i < q.count; ++i)
            values.push_back(rx[static_cast<std::size_t>(3 + 2 * i)] * 256 +
                             rx[static_cast<std::size_t>(4 + 2 * i)]);
    }
    held.release();
    if (print)
        for (std::size_t i = 0; i < values.size(); ++i)
            out << (start + i) << ' ' << values[i] << '\n';
    return result;
}

}  // namespace

std::string usage() {
    return "usage: selvane-cli --port PORT [--baud 9600|19200] [--parity none|odd|even]\n"
           "                   [--node N] [--repeat N] COMMAND ARGS...\n"
           "       selvane-cli --help\n"
           "commands:\n"
           "  read-holding START COUNT     read holding registers (function 3)\n"
           "  read-input START COUNT       read input registers (function 4)\n"
           "  write-single REGISTER VALUE  write one register (function 6)\n"
           "  write-multiple START VALUE...  write registers (function 16)\n"
           "  identify                     identify the drive and print its information\n"
           "                               (--lang en|it chooses the language)\n"
           "PORT is a device name (ttyUSB0) or a path; values are 0..65535.\n"
           "Defaults: 9600 baud, even parity, node 1. A read prints REGISTER VALUE lines.\n"
           "--repeat N runs the command N times and prints\n"
           "  transactions N ok K median_ms X max_ms Y\n";
}

bool parseArguments(const std::vector<std::string>& argv, CliOptions& o, std::string& error) {
    std::size_t i = 0;
    auto value = [&](const std::string& flag, std::string& out) {
        if (i + 1 >= argv.size()) {
            error = flag + " needs a value";
            return false;
        }
        out = argv[++i];
        return true;
    };
    for (; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        std::string v;
        int64_t n = 0;
        if (a == "--port") {
            if (!value(a, o.port)) return false;
        } else if (a == "--baud") {
            if (!value(a, v)) return false;
            if (v != "9600" && v != "19200") return error = "--baud is 9600 or 19200", false;
            o.baud = v == "9600" ? 9600 : 19200;
        } else if (a == "--parity") {
            if (!value(a, v)) return false;
            if (v == "none")
                o.parity = 0;
            else if (v == "odd")
                o.parity = 1;
            else if (v == "even")
                o.parity = 2;
            else
                return error = "--parity is none, odd or even", false;
        } else if (a == "--node") {
            if (!value(a, v)) return false;
            if (!parseNumber(v, 1, 247, n)) return error = "--node is 1..247", false;
            o.node = static_cast<uint8_t>(n);
        } else if (a == "--repeat") {
            if (!value(a, v)) return false;
            if (!parseNumber(v, 1, 1000000, n))
                return error = "--repeat is a positive count", false;
            o.repeat = static_cast<int>(n);
        } else if (a == "--lang") {
            if (!value(a, o.lang)) return false;
            if (o.lang != "en" && o.lang != "it") return error = "--lang is en or it", false;
        } else if (a.rfind("--", 0) == 0) {
            return error = "unknown option " + a, false;
        } else {
            break;
        }
    }
    if (i >= argv.size()) return error = "no command", false;
    o.command = argv[i++];
    const CommandSpec* command = findCommand(o.command);
    if (command == nullptr) return error = "unknown command " + o.command, false;
    const std::size_t count = argv.size() - i;
    if (count < command->minArgs || count > command->maxArgs)
        return error = "wrong number of arguments for " + o.command, false;
    for (; i < argv.size(); ++i) {
        int64_t n = 0;
        if (!parseNumber(argv[i], 0, 65535, n))
            return error = "not a value 0..65535: " + argv[i], false;
        o.args.push_back(n);
    }
    if (o.command == "identify") {
        if (o.port.empty()) return error = "--port is required", false;
        return true;
    }
    if ((o.command == "read-holding" || o.command == "read-input") &&
        (o.args[1] < 1 || o.args[1] > modbus::maxReadCount))
        return error = "COUNT is 1..125", false;
    if (o.port.empty()) return error = "--port is required", false;
    return true;
}

// Identifies the drive as the window does and prints its information text.
int identify(serial::SerialLink& link, const CliOptions& o, std::ostream& out, std::ostream& err) {
    drive::DriveLink driveLink(link);
    driveLink.nodeId = o.node;
    drive::DeviceIdentity identity;
    drive::IdentifyObserver quiet;
    const int32_t result = drive::identifyDrive(driveLink, identity, quiet);
    if (result != 0) {
        err << "identification failed: "
            << (result == -1 ? std::string("the drive's gear ratio is not one its model has")
                             : modbus::describeResult(result))
            << " (result " << hex(result) << ")\n";
        return 1;
    }
    const auto& labels =
        i18n::infoLabels(o.lang == "it" ? i18n::Language::Italian : i18n::Language::English);
    out << drive::buildInfoText(identity, {labels.model, labels.gearRatio, labels.fieldbus}).text
        << '\n';
    return 0;
}

int run(const CliOptions& o, std::ostream& out, std::ostream& err) {
    serial::PosixPortDriver driver;
    serial::SerialLink link(driver);
    if (serial::openWithLine(link, o.port, o.baud, o.parity) != 0) {
        err << "cannot open port " << o.port << " (" << serial::devicePathFor(o.port) << ")\n";
        return 1;
    }
    if (o.command == "identify") return identify(link, o, out, err);
    std::vector<double> times;
    int ok = 0;
    for (int r = 0; r < o.repeat; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        const int32_t result = runOnce(link, o, r == o.repeat - 1, out);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        if (result == 0) {
            ++ok;
        } else {
            if (o.repeat == 1 || r == o.repeat - 1)
                err << "transaction failed: " << modbus::describeResult(result) << " (result "
                    << hex(result) << ")\n";
        }
    }
    if (o.repeat > 1) {
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.size() % 2 == 1
                                  ? sorted[sorted.size() / 2]
                                  : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
        char line[160];
        std::snprintf(line, sizeof line, "transactions %d ok %d median_ms %.3f max_ms %.3f\n",
                      o.repeat, ok, median, sorted.back());
        out << line;
    }
    return ok == o.repeat ? 0 : 1;
}

}  // namespace selvane::cli
