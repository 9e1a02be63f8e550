// usage(): the --help text, its command list made from the command table.
#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/command_text.h"
#include "cli/command_words.h"

namespace selvane::cli {
namespace {

constexpr std::string_view kProgram = "selvane-cli";

// What the command list does not say.
constexpr std::string_view kNotes =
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

// "usage: selvane-cli --port PORT [--baud 9600|19200] ...": the options
// before the command, but those a command's form shows with it.
std::string usageLines() {
    std::vector<std::string> groups;
    for (const OptionDef* option : globalOptions()) {
        bool shownWithCommand = false;
        for (const CommandDef& c : commands())
            shownWithCommand |= findCommandOption(c, option->name) == option;
        if (!shownWithCommand) groups.push_back(optionGroup(*option));
    }
    const std::string lead = "usage: " + std::string(kProgram);
    const std::string indent(lead.size() + 1, ' ');
    std::string text;
    for (const std::string& line : wrapGroups(lead, groups, indent.size())) text += line + "\n";
    text += indent + "COMMAND ARGS...\n";
    text += std::string(std::string_view("usage: ").size(), ' ') + std::string(kProgram) + " " +
            std::string(helpOption) + "\n";
    return text;
}

}  // namespace

std::string usage() {
    std::string text = usageLines() + "commands:\n";
    for (const CommandDef& c : commands())
        for (const CommandForm& f : c.forms) text += formEntry(c, f);
    return text + std::string(kNotes);
}

}  // namespace selvane::cli
