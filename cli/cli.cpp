#include "cli/cli.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>

#include "cli/cli_line_driver.h"
#include "cli/drive_commands.h"
#include "cli/drive_session.h"
#include "cli/firmware_command.h"
#include "cli/node_list.h"
#include "cli/params_command.h"
#include "cli/scan_command.h"
#include "cli/schedule_command.h"
#include "cli/several_drives.h"
#include "cli/trace_writer.h"
#include "common/strict_int.h"
#include "drive/identification.h"
#include "drive/results.h"
#include "i18n/texts.h"
#include "modbus/register_value.h"
#include "modbus/result_text.h"
#include "modbus/transaction.h"
#include "serial/open_line.h"

namespace selvane::cli {
namespace {

// What follows a command: register numbers and values, nothing, a target,
// or a jog's direction and time.
enum class ArgKind { Registers, None, Target, Jog };

struct CommandSpec {
    const char* name;
    std::size_t minArgs;
    std::size_t maxArgs;
    ArgKind kind;
    const char* option;  // the command's own option, or nullptr
};
constexpr CommandSpec kCommands[] = {
    {"read-holding", 2, 2, ArgKind::Registers, nullptr},
    {"read-input", 2, 2, ArgKind::Registers, nullptr},
    {"write-single", 2, 2, ArgKind::Registers, nullptr},
    {"write-multiple", 2, 1 + modbus::maxWriteCount, ArgKind::Registers, nullptr},
    {"identify", 0, 0, ArgKind::None, nullptr},
    {"status", 0, 0, ArgKind::None, nullptr},
    {"move", 1, 1, ArgKind::Target, "--timeout"},
    {"jog", 2, 2, ArgKind::Jog, nullptr},
    {"stop", 0, 0, ArgKind::None, nullptr},
    {"emergency", 0, 0, ArgKind::None, nullptr},
    {"reset", 0, 0, ArgKind::None, nullptr},
    {"preset", 0, 0, ArgKind::None, nullptr},
    {"watch", 0, 0, ArgKind::None, "--count"},
};

const CommandSpec* findCommand(const std::string& name) {
    for (const CommandSpec& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// The command that owns an option given after it.
const CommandSpec* commandOfOption(const std::string& option) {
    for (const CommandSpec& c : kCommands)
        if (c.option != nullptr && option == c.option) return &c;
    return nullptr;
}

bool parseNumber(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    const auto v = tryParseInt(text);
    if (!v || *v < low || *v > high) return false;
    out = *v;
    return true;
}

bool isRead(const std::string& command) {
    return command == "read-holding" || command == "read-input";
}

// One run of the command; prints register values only when asked.
int32_t runOnce(serial::SerialLink& link, const CliOptions& o, bool print, std::ostream& out,
                modbus::ResultDetail& detail) {
    const int port = serial::SerialLink::activePort;
    modbus::ModbusRequest q;
    q.startRegister = static_cast<int32_t>(o.args[0]);
    if (isRead(o.command)) {
        q.functionCode = o.command == "read-holding" ? 3 : 4;
        q.count = static_cast<int32_t>(o.args[1]);
    } else if (o.command == "write-single") {
        q.functionCode = 6;
        q.count = 1;
        modbus::encodeU16(static_cast<uint16_t>(o.args[1]), std::span(q.data).first<2>());
    } else {
        q.functionCode = 16;
        q.count = static_cast<int32_t>(o.args.size() - 1);
        for (std::size_t i = 1; i < o.args.size(); ++i)
            modbus::encodeU16(static_cast<uint16_t>(o.args[i]),
                              std::span(q.data).subspan(2 * (i - 1)).first<2>());
    }
    serial::LinkGuard held = link.flags().acquire();
    const int32_t result = modbus::modbusTransaction(link, o.node, q, port, o.tracer);
    detail = modbus::resultDetail(link.record(port));
    std::vector<uint16_t> values;
    if (result == 0 && isRead(o.command)) {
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

// Identifies the drive as the window does and prints its information text.
int identify(serial::SerialLink& link, const CliOptions& o, std::ostream& out, std::ostream& err) {
    DriveSession session(link, o.node, o.tracer);
    if (!session.identify(err)) return 1;
    const auto& labels =
        i18n::infoLabels(o.lang == "it" ? i18n::Language::Italian : i18n::Language::English);
    out << drive::buildInfoText(session.identity, {labels.model, labels.gearRatio, labels.fieldbus})
               .text
        << '\n';
    return 0;
}

}  // namespace

std::string usage() {
    return "usage: selvane-cli --port PORT [--baud 9600|19200] [--parity none|odd|even]\n"
           "                   [--node N] [--repeat N] [--lang en|it] [--trace]\n"
           "                   [--net-timeout MS] [--reply-margin MS]\n"
           "                   COMMAND ARGS...\n"
           "       selvane-cli --help\n"
           "commands:\n"
           "  read-holding START COUNT     read holding registers (function 3)\n"
           "  read-input START COUNT       read input registers (function 4)\n"
           "  write-single REGISTER VALUE  write one register (function 6)\n"
           "  write-multiple START VALUE...  write registers (function 16)\n"
           "  identify                     identify the drive and print its information\n"
           "  status                       print position, speed, current, temperature,\n"
           "                               then the status and alarm words, each with the\n"
           "                               names of its set bits\n"
           "  move TARGET [--timeout S]    write the target if it lies in the target window,\n"
           "                               start, wait until it is reached (60 s at most\n"
           "                               by default) and print the position\n"
           "  jog + | - MILLISECONDS       jog forward or back for that long, then print\n"
           "                               the position where the axis came to rest\n"
           "  stop                         stop the axis (it decelerates)\n"
           "  emergency                    emergency stop: at once, alarm until a reset\n"
           "  reset                        alarm reset; prints the status and alarm words\n"
           "  preset                       the position becomes the preset value; prints\n"
           "                               the status and alarm words and the position\n"
           "  watch [--count N] [--csv]    one line per polling tick until Ctrl-C or N\n"
           "                               ticks: POSITION SPEED CURRENT STATUS ALARM;\n"
           "                               --csv: the window's recording instead, a row per\n"
           "                               value read at the milliseconds it was read\n"
           "  scan [--nodes LIST] [--baud 9600|19200|all] [--parity none|odd|even|all]\n"
           "       [--csv]                 list the drives that answer on the line: node,\n"
           "                               line, model and software version, as found\n"
           "                               (LIST: 1-247 by default, or 1,3,10-20); the line\n"
           "                               given before the command by default\n"
           "  firmware check FILE          scan a firmware image as the upload will: records,\n"
           "                               bytes, every problem (needs no --port)\n"
           "  firmware upload FILE [--boot] [--boot-code CODE]\n"
           "                               check the image whole, then send it record by\n"
           "                               record to the drive's boot loader (9600 baud, even\n"
           "                               parity) and identify the drive again; --boot first\n"
           "                               asks the drive to restart into its boot loader with\n"
           "                               CODE (four capital letters; default\n"
           "                               SELVANE_BOOT_CODE, else BOOT)\n"
           "  schedule check FILE          read a schedule file and test every step's target\n"
           "                               against the drive's target window; prints each\n"
           "                               step outside it\n"
           "  schedule run FILE [--loop]   check the file as above, then run it as the\n"
           "                               window does (once, or in a loop with --loop or a\n"
           "                               file saying \"Loop: YES\"), printing a line as each\n"
           "                               step is commanded, reached and its dwell ends\n"
           "  schedule save FILE --step TARGET:SECONDS... [--loop]\n"
           "                               write a schedule file of one to six steps (needs\n"
           "                               no --port)\n"
           "  params show [normal|advanced|extended|all]\n"
           "                               print NAME VALUE for each parameter and option of\n"
           "                               the page (all: every page and the target)\n"
           "  params set NAME VALUE        check the value with the entry rules of the\n"
           "                               drive's model, write, commit, read back and print\n"
           "                               NAME VALUE as the drive holds it\n"
           "  params save FILE             write the drive's identity and whole setup to a\n"
           "                               backup file; exit status 3 when it was saved but\n"
           "                               holds values a load would refuse (named)\n"
           "  params load FILE [--dry-run] [--force]\n"
           "                               check a backup against the connected drive, write\n"
           "                               and commit each value that differs, read\n"
           "                               everything back and report each value the drive\n"
           "                               did not take (exit status 1); --dry-run prints\n"
           "                               what would change and writes nothing; --force\n"
           "                               accepts another software version or gear ratio\n"
           "                               and a backup that lacks values (never another\n"
           "                               model or layout)\n"
           "PORT is a device name (ttyUSB0) or a path, or a network gateway:\n"
           "tcp://HOST:PORT speaks Modbus TCP (unit id = node), rtu+tcp://HOST:PORT sends\n"
           "the RTU frames as they are over TCP. Through a gateway a reply may take\n"
           "--net-timeout MS (0..60000, default 500) on top of the drive's reply window;\n"
           "--baud and --parity are set on the gateway and not applied. On a serial port\n"
           "a reply may take --reply-margin MS (0..10000, default 0) on top of the\n"
           "drive's reply window, for a slow adapter or a radio link.\n"
           "Values are 0..65535, and the registers of one command end at 65535. Options\n"
           "take their value as the next argument or after '=' (--node=3). Defaults: 9600\n"
           "baud, even parity, node 1.\n"
           "A read prints REGISTER VALUE lines.\n"
           "--node takes a list (1,3,10-20) for identify, status and params save: each\n"
           "drive in turn, its outcome on a line \"node N: ...\", the exit status the\n"
           "worst; params save writes FILE-nodeN-MODEL for each (before the extension).\n"
           "--trace prints every transaction with the drive on standard error as it\n"
           "happens: time, request -> reply in hex, verdict, reply time and meaning.\n"
           "--lang en|it names the identify information and the status bits in English or\n"
           "Italian.\n"
           "--repeat N runs a register command N times and prints\n"
           "  transactions N ok K median_ms X max_ms Y\n"
           "It stops early when the port fails (a hang-up, an adapter pulled out); Ctrl-C\n"
           "stops it with the summary so far (exit status 130).\n"
           "The motion commands (move, jog, stop, emergency, reset) need the serial link\n"
           "to have command authority on a drive with a fieldbus. Ctrl-C during move or\n"
           "jog stops the axis before the program ends (exit status 130); Ctrl-C ends\n"
           "watch without commanding anything.\n"
           "params names: target, pulses-per-rev, preset, jog-step, limit-pos, limit-neg,\n"
           "delta-pos, delta-neg, work-speed, jog-speed, acceleration, deceleration,\n"
           "max-following-error, position-window-time, position-window, kp-position,\n"
           "ki-position, start-torque-time, start-torque, max-current, kp-current,\n"
           "ki-current; options count-direction (cw/ccw), incremental-jog, watchdog,\n"
           "out1, out2, out3 (on/off), auto-brake (enabled/disabled), axis-torque\n"
           "(released/active). A value outside the accepted range exits 1 with the range\n"
           "and writes nothing; so does a backup of another model or layout, or a file\n"
           "that is not a complete backup.\n"
           "An upload shows a progress bar on a terminal, else one line per percentage;\n"
           "Ctrl-C stops it after the current record (exit status 130).\n"
           "A schedule file that cannot be read, is not a regular file or is malformed\n"
           "ends schedule check and run before anything is sent (exit status 1). Ctrl-C\n"
           "during schedule run is the window's STOP: the run ends with its stop pulses\n"
           "(exit status 130). A run whose step did not reach the drive, whose drive stops\n"
           "answering or raises an alarm ends with its stop pulse and says why (exit\n"
           "status 1).\n"
           "--help anywhere prints this text.\n";
}

namespace {

// The rest of a firmware command line: the action, the file, its options.
Parsed parseFirmware(const std::vector<std::string>& words, CliOptions& o, bool langGiven,
                     std::string& error) {
    const auto fail = [&](std::string text) {
        error = std::move(text);
        return Parsed::Error;
    };
    if (!parseFirmwareArguments(words, o, error)) return Parsed::Error;
    if (langGiven) return fail("--lang applies to identify and status only");
    if (o.repeat != 1) return fail("--repeat does not apply to firmware");
    if (o.firmwareAction == "check") {
        if (o.boot || o.bootCodeOption)
            return fail("--boot and --boot-code apply to firmware upload only");
        return Parsed::Run;
    }
    if (o.bootCodeOption && !o.boot) return fail("--boot-code goes with --boot");
    if (o.boot) {
        std::string why;
        const auto code = firmware::resolveBootCode(
            o.bootCodeOption ? o.bootCodeOption->c_str() : nullptr,
            o.bootCodeFromEnv ? o.bootCodeFromEnv->c_str() : nullptr, &why);
        if (!code) return fail(why);
        o.bootCode = *code;
    }
    if (o.port.empty()) return fail("--port is required");
    return Parsed::Run;
}

// The rest of a schedule command line: the action, the file, its options.
Parsed parseSchedule(const std::vector<std::string>& words, CliOptions& o, bool langGiven,
                     bool repeatGiven, std::string& error) {
    const auto fail = [&](std::string text) {
        error = std::move(text);
        return Parsed::Error;
    };
    if (!parseScheduleArguments(words, o, error)) return Parsed::Error;
    if (langGiven) return fail("--lang applies to identify and status only");
    if (repeatGiven) return fail("--repeat does not apply to schedule");
    if (o.boot || o.bootCodeOption)
        return fail("--boot and --boot-code apply to firmware upload only");
    if (o.scheduleAction != "save" && o.port.empty()) return fail("--port is required");
    return Parsed::Run;
}

Parsed parseCommand(const std::vector<std::string>& argv, std::size_t i, CliOptions& o,
                    bool langGiven, bool repeatGiven, std::string& error);

// "--name=value" or "--name value" at argv[i] (i moves past the value);
// nullopt when the value is missing.
std::optional<std::string> optionValue(const std::vector<std::string>& argv, std::size_t& i,
                                       std::string& name) {
    const std::string& a = argv[i];
    name = a;
    if (const std::size_t eq = a.find('='); eq != std::string::npos) {
        name = a.substr(0, eq);
        return a.substr(eq + 1);
    }
    // The value is the next argument, unless that is another option.
    if (i + 1 >= argv.size() || argv[i + 1].rfind("--", 0) == 0) return std::nullopt;
    return argv[++i];
}

}  // namespace

Parsed parseArguments(const std::vector<std::string>& argv, CliOptions& o, std::string& error) {
    if (std::find_if(argv.begin(), argv.end(),
                     [](const std::string& a) { return a == "--help" || a == "-h"; }) != argv.end())
        return Parsed::Help;
    const auto fail = [&](std::string text) {
        error = std::move(text);
        return Parsed::Error;
    };
    std::size_t i = 0;
    bool langGiven = false;
    bool repeatGiven = false;
    for (; i < argv.size(); ++i) {
        if (argv[i].rfind("--", 0) != 0) break;
        // The options without a value.
        if (argv[i] == "--boot" || argv[i] == "--trace") {
            (argv[i] == "--boot" ? o.boot : o.trace) = true;
            continue;
        }
        if (argv[i].rfind("--boot=", 0) == 0) return fail("--boot takes no value");
        if (argv[i].rfind("--trace=", 0) == 0) return fail("--trace takes no value");
        std::string name;
        const std::optional<std::string> v = optionValue(argv, i, name);
        static const char* const known[] = {"--port",      "--baud",        "--parity",
                                            "--node",      "--repeat",      "--lang",
                                            "--boot-code", "--net-timeout", "--reply-margin"};
        if (std::find(std::begin(known), std::end(known), name) == std::end(known)) {
            if (const CommandSpec* owner = commandOfOption(name))
                return fail(name + " belongs after " + owner->name);
            return fail("unknown option " + name);
        }
        if (!v) return fail(name + " needs a value");
        int64_t n = 0;
        if (name == "--port") {
            if (v->empty()) return fail("--port needs a value");
            o.port = *v;
        } else if (name == "--baud") {
            if (*v != "9600" && *v != "19200") return fail("--baud is 9600 or 19200");
            o.baud = *v == "9600" ? 9600 : 19200;
        } else if (name == "--parity") {
            const auto p = serial::parseParity(*v);
            if (!p) return fail("--parity is none, odd or even");
            o.parity = *p;
        } else if (name == "--node") {
            if (!parseNodeList(*v, o.nodes))
                return fail("--node is 1..247, or a list of them such as 1,3,10-20");
            o.node = o.nodes.front();
        } else if (name == "--repeat") {
            if (!parseNumber(*v, 1, 1000000, n)) return fail("--repeat is a positive count");
            o.repeat = static_cast<int>(n);
            repeatGiven = true;
        } else if (name == "--boot-code") {
            o.bootCodeOption = *v;
        } else if (name == "--net-timeout") {
            if (!parseNumber(*v, 0, 60000, n)) return fail("--net-timeout is 0..60000 ms");
            o.netTimeoutMs = static_cast<uint32_t>(n);
        } else if (name == "--reply-margin") {
            if (!parseNumber(*v, 0, 10000, n)) return fail("--reply-margin is 0..10000 ms");
            o.replyMarginMs = static_cast<uint32_t>(n);
        } else {
            if (*v != "en" && *v != "it") return fail("--lang is en or it");
            o.lang = *v;
            langGiven = true;
        }
    }
    if (i >= argv.size()) return fail("no command");
    o.command = argv[i++];
    const Parsed parsed = parseCommand(argv, i, o, langGiven, repeatGiven, error);
    if (parsed == Parsed::Run && o.nodes.size() > 1 && !takesNodeList(o))
        return fail("a list of nodes applies to identify, status and params save only");
    return parsed;
}

namespace {

// The command's own words, from argv[i] on.
Parsed parseCommand(const std::vector<std::string>& argv, std::size_t i, CliOptions& o,
                    bool langGiven, bool repeatGiven, std::string& error) {
    const auto fail = [&](std::string text) {
        error = std::move(text);
        return Parsed::Error;
    };
    if (o.command == "firmware")
        return parseFirmware({argv.begin() + static_cast<std::ptrdiff_t>(i), argv.end()}, o,
                             langGiven, error);
    if (o.command == "schedule")
        return parseSchedule({argv.begin() + static_cast<std::ptrdiff_t>(i), argv.end()}, o,
                             langGiven, repeatGiven, error);
    // Commands that parse their own words and take none of the options of
    // identify/status, the register commands or the firmware upload.
    using OwnWords = bool (*)(const std::vector<std::string>&, CliOptions&, std::string&);
    const OwnWords ownWords = o.command == "scan"     ? parseScanArguments
                              : o.command == "params" ? parseParamsArguments
                                                      : nullptr;
    if (ownWords != nullptr) {
        if (!ownWords({argv.begin() + static_cast<std::ptrdiff_t>(i), argv.end()}, o, error))
            return Parsed::Error;
        if (langGiven) return fail("--lang applies to identify and status only");
        if (repeatGiven) return fail("--repeat applies to the register commands only");
        if (o.boot || o.bootCodeOption)
            return fail("--boot and --boot-code apply to firmware upload only");
        if (o.port.empty()) return fail("--port is required");
        return Parsed::Run;
    }
    const CommandSpec* command = findCommand(o.command);
    if (command == nullptr) return fail("unknown command " + o.command);

    // After the command: its own option, and its arguments.
    std::vector<std::string> args;
    for (; i < argv.size(); ++i) {
        // A negative target is an argument, not an option.
        if (argv[i].rfind("--", 0) != 0) {
            args.push_back(argv[i]);
            continue;
        }
        if (argv[i] == "--csv" && o.command == "watch") {
            o.csv = true;
            continue;
        }
        std::string name;
        const std::optional<std::string> v = optionValue(argv, i, name);
        if (command->option == nullptr || name != command->option)
            return fail("unknown option " + name + " for " + o.command);
        if (!v) return fail(name + " needs a value");
        int64_t n = 0;
        if (name == "--timeout") {
            if (!parseNumber(*v, 1, 86400, n)) return fail("--timeout is 1..86400 seconds");
            o.timeoutS = static_cast<uint32_t>(n);
        } else {
            if (!parseNumber(*v, 1, 1000000, n)) return fail("--count is 1..1000000 ticks");
            o.count = static_cast<int>(n);
        }
    }
    if (args.size() < command->minArgs || args.size() > command->maxArgs)
        return fail("wrong number of arguments for " + o.command);
    switch (command->kind) {
        case ArgKind::Registers:
            for (const std::string& a : args) {
                int64_t n = 0;
                if (!parseNumber(a, 0, 65535, n)) return fail("not a value 0..65535: " + a);
                o.args.push_back(n);
            }
            break;
        case ArgKind::None: break;
        case ArgKind::Target: {
            const auto t = tryParseInt(args[0]);
            if (!t) return fail("TARGET is a whole number of pulses in 32 bits: " + args[0]);
            o.target = *t;
            break;
        }
        case ArgKind::Jog: {
            if (args[0] != "+" && args[0] != "-") return fail("jog goes + or -, not " + args[0]);
            o.jogDirection = args[0] == "+" ? 1 : -1;
            int64_t ms = 0;
            if (!parseNumber(args[1], 1, 3600000, ms))
                return fail("MILLISECONDS is 1..3600000: " + args[1]);
            o.jogMs = static_cast<uint32_t>(ms);
            break;
        }
    }
    if (langGiven && o.command != "identify" && o.command != "status")
        return fail("--lang applies to identify and status only (values have no language)");
    if (repeatGiven && command->kind != ArgKind::Registers)
        return fail("--repeat applies to the register commands only");
    if (o.boot || o.bootCodeOption)
        return fail("--boot and --boot-code apply to firmware upload only");
    if (command->kind == ArgKind::Registers) {
        if (isRead(o.command) && (o.args[1] < 1 || o.args[1] > modbus::maxReadCount))
            return fail("COUNT is 1..125");
        const int64_t registers = isRead(o.command)             ? o.args[1]
                                  : o.command == "write-single" ? 1
                                                                : int64_t(o.args.size()) - 1;
        if (o.args[0] + registers - 1 > 65535)
            return fail("the registers run past 65535 (start " + std::to_string(o.args[0]) + ", " +
                        std::to_string(registers) + " registers)");
    }
    if (o.port.empty()) return fail("--port is required");
    return Parsed::Run;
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
    if (o.command == "firmware")
        return o.firmwareAction == "check" ? firmwareCheck(o.firmwareFile, out, err)
                                           : firmwareUpload(o, out, err, interrupted);
    if (o.command == "schedule") return runScheduleCommand(o, out, err, interrupted);
    if (o.command == "scan") return runScanCommand(o, out, err, interrupted);
    CliLineDriver driver(o);
    serial::SerialLink link(driver);
    if (serial::openWithLine(link, o.port, o.baud, o.parity) != 0) {
        err << "cannot open port " << o.port << ": " << link.active().openFailure.text << "\n";
        return 1;
    }
    if (o.command == "identify") return identify(link, o, out, err);
    if (o.command == "params") return runParamsCommand(link, o, out, err);
    if (isDriveCommand(o.command)) return runDriveCommand(link, o, out, err, interrupted);
    std::vector<double> times;
    int ok = 0;
    bool stopped = false;
    bool portFailed = false;
    for (int r = 0; r < o.repeat; ++r) {
        if (interrupted != nullptr && interrupted->load()) {
            stopped = true;
            break;
        }
        const auto t0 = std::chrono::steady_clock::now();
        modbus::ResultDetail detail;
        const int32_t result = runOnce(link, o, r == o.repeat - 1, out, detail);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        if (result == 0) {
            ++ok;
            continue;
        }
        // A read or write that failed on the port itself (not a silent or
        // garbled drive) is a hang-up or a pulled adapter: it will not mend.
        portFailed = (result & modbus::amount::ioFailed) != 0;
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
    if (o.repeat > 1 && !times.empty()) {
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
    if (stopped) return exitInterrupted;
    return ok == o.repeat ? 0 : 1;
}

}  // namespace selvane::cli
