#pragma once
// selvane-cli: a drive without the window: raw register reads and writes,
// identification, live values and the motion commands.
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "firmware/boot_code.h"
#include "serial/parity.h"

namespace selvane::cli {

class TraceWriter;
struct CommandForm;

struct CliOptions {
    // A serial device, or a gateway: tcp://HOST:PORT (Modbus TCP) or
    // rtu+tcp://HOST:PORT (RTU frames over TCP).
    std::string port;
    // --net-timeout: what a reply through a gateway may take on top of the
    // line's reply window; the serial path ignores it.
    uint32_t netTimeoutMs = 500;
    // --reply-margin: what a reply on a serial port may take on top of the
    // drive's reply window (a slow adapter, a radio link); 0 by default.
    uint32_t replyMarginMs = 0;
    uint32_t baud = 9600;
    serial::Parity parity = serial::Parity::Even;
    uint8_t node = 1;
    // --node as a list (1,3,10-20): more than one for a command run drive by
    // drive (see several_drives.h); node is the first.
    std::vector<uint8_t> nodes;
    int repeat = 1;
    std::string lang = "en";
    std::string command;
    // The form of the command (see command_table.h), set by parseArguments.
    const CommandForm* form = nullptr;
    // --lang and --repeat were given (whether they apply depends on the
    // command).
    bool langGiven = false;
    bool repeatGiven = false;
    std::vector<int64_t> args;  // the register commands' numbers
    int32_t target = 0;         // move
    uint32_t timeoutS = 60;     // move: how long to wait for the target
    int jogDirection = 0;       // jog: +1 or -1
    uint32_t jogMs = 0;         // jog: how long the jog is held
    int count = 0;              // watch: ticks; 0 until interrupted
    bool csv = false;           // watch, scan: CSV rows instead of lines
    // scan [--nodes LIST] [--baud ...|all] [--parity ...|all]
    std::vector<uint8_t> scanNodes;
    std::vector<uint32_t> scanBauds;
    std::vector<serial::Parity> scanParities;
    // --trace: every transaction as a line on standard error; run() sets
    // tracer for the commands to hand to the drive link.
    bool trace = false;
    TraceWriter* tracer = nullptr;

    // firmware check|upload FILE [--boot] [--boot-code CODE]
    std::string firmwareFile;
    bool boot = false;
    std::optional<std::string> bootCodeOption;
    // SELVANE_BOOT_CODE as the program found it (nullopt when unset); set
    // before parseArguments, which resolves the code in force.
    std::optional<std::string> bootCodeFromEnv;
    firmware::BootCode bootCode;
    // params show|set|save|load and their words: the page; NAME VALUE; FILE.
    std::string paramsAction;
    std::vector<std::string> paramsArgs;
    bool dryRun = false;  // params load: print what would change, write nothing
    bool force = false;   // params load: accept another software version or gear
    // params save for one of several drives: the file's name takes the node
    // and the model of the drive identified (setup-node3-MOD-B.params).
    bool fileNamedByDrive = false;

    // Standard output is a terminal: the upload draws a bar instead of
    // printing percentages.
    bool terminal = false;

    // schedule check|run|save FILE [--loop] [--step TARGET:SECONDS...]
    std::string scheduleAction;
    std::string scheduleFile;
    bool scheduleLoop = false;
    // save: the steps, each a target and a waiting time in seconds.
    std::vector<std::pair<int32_t, int32_t>> scheduleSteps;
};

std::string usage();

enum class Parsed { Run, Help, Error };

// Fills options from the command line: options before the command, as
// "--name value" or "--name=value", a command's own options (move --timeout,
// watch --count) after it; --help anywhere asks for the usage. Error comes
// with a message for wrong arguments.
Parsed parseArguments(const std::vector<std::string>& argv, CliOptions& options,
                      std::string& error);

// Exit status of a run that Ctrl-C ended (a --repeat run, move, jog, watch).
constexpr int exitInterrupted = 130;

// Whether the command catches Ctrl-C (and the other interrupt signals) to end
// in order: a --repeat run, and the commands whose form says so.
bool catchesInterrupts(const CliOptions& options);

// Runs the command; returns the exit status: 0 success, 1 a failed
// transaction, a port that cannot be opened or a drive that is not known (the
// drive commands: see drive_commands.h; firmware: see firmware_command.h),
// exitInterrupted when interrupted is set during a --repeat run (the summary
// so far is printed), a move, a jog, a watch or an upload. A run of --repeat
// stops early at a port that fails (a hang-up, an adapter pulled out): that
// will not mend itself.
int run(const CliOptions& options, std::ostream& out, std::ostream& err,
        const std::atomic<bool>* interrupted = nullptr);

}  // namespace selvane::cli
