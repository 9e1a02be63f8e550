#pragma once
// selvane-cli: raw register reads and writes on a drive without the window.
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "firmware/boot_code.h"
#include "serial/parity.h"

namespace selvane::cli {

struct CliOptions {
    std::string port;
    uint32_t baud = 9600;
    serial::Parity parity = serial::Parity::Even;
    uint8_t node = 1;
    int repeat = 1;
    std::string lang = "en";
    std::string command;
    std::vector<int64_t> args;

    // firmware check|upload FILE [--boot] [--boot-code CODE]
    std::string firmwareAction;
    std::string firmwareFile;
    bool boot = false;
    std::optional<std::string> bootCodeOption;
    // SELVANE_BOOT_CODE as the program found it (nullopt when unset); set
    // before parseArguments, which resolves the code in force.
    std::optional<std::string> bootCodeFromEnv;
    firmware::BootCode bootCode;
    // Standard output is a terminal: the upload draws a bar instead of
    // printing percentages.
    bool terminal = false;
};

std::string usage();

enum class Parsed { Run, Help, Error };

// Fills options from the command line: options before the command, as
// "--name value" or "--name=value"; --help anywhere asks for the usage.
// Error comes with a message for wrong arguments.
Parsed parseArguments(const std::vector<std::string>& argv, CliOptions& options,
                      std::string& error);

// Exit status of an interrupted --repeat run.
constexpr int exitInterrupted = 130;

// Runs the command; returns the exit status (firmware: see firmware_command.h):
// 0 success, 1 a failed
// transaction, a port that cannot be opened or a drive that is not known,
// exitInterrupted when interrupted is set during a --repeat run (the summary
// so far is printed). A run of --repeat stops early at a port that fails (a
// hang-up, an adapter pulled out): that will not mend itself.
int run(const CliOptions& options, std::ostream& out, std::ostream& err,
        const std::atomic<bool>* interrupted = nullptr);

}  // namespace selvane::cli
