#pragma once
// selvane-cli: raw register reads and writes on a drive without the window.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace selvane::cli {

struct CliOptions {
    std::string port;
    uint32_t baud = 9600;
    uint8_t parity = 2;  // even
    uint8_t node = 1;
    int repeat = 1;
    std::string lang = "en";
    std::string command;
    std::vector<int64_t> args;
};

std::string usage();

// Fills options from the command line; false with a message for wrong
// arguments.
bool parseArguments(const std::vector<std::string>& argv, CliOptions& options, std::string& error);

// Runs the command; returns the exit status (0 success, 1 a failed
// transaction or a port that cannot be opened).
int run(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace selvane::cli
