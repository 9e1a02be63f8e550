#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>

#include "cli/cli.h"
#include "cli/interrupt_signals.h"

namespace {

std::atomic<bool> interrupted{false};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    selvane::cli::CliOptions options;
    if (const char* code = std::getenv(selvane::firmware::bootCodeVariable))
        options.bootCodeFromEnv = code;
    options.terminal = isatty(STDOUT_FILENO) != 0;
    std::string error;
    switch (selvane::cli::parseArguments(args, options, error)) {
        case selvane::cli::Parsed::Help: std::cout << selvane::cli::usage(); return 0;
        case selvane::cli::Parsed::Error:
            std::cerr << "selvane-cli: " << error << "\n" << selvane::cli::usage();
            return 2;
        case selvane::cli::Parsed::Run: break;
    }
    // Ctrl-C, and a hang-up, termination, quit or broken pipe alike, only
    // sets a flag, looked at between transactions: a --repeat run ends after
    // the transaction under way with the summary so far; a move or a jog stops
    // the axis first; a watch ends; an upload ends after the record under way;
    // a schedule run ends as by its STOP button. The other commands are short
    // and finish what they started (a pulse is never left half-written).
    if (selvane::cli::catchesInterrupts(options)) selvane::cli::catchInterruptSignals(interrupted);
    return selvane::cli::run(options, std::cout, std::cerr, &interrupted);
}
