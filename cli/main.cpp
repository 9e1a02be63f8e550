#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>

#include "cli/cli.h"

namespace {

std::atomic<bool> interrupted{false};

void onInterrupt(int) { interrupted.store(true); }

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
    // Ctrl-C ends a --repeat run after the transaction under way, with the
    // summary so far, and an upload after the record under way.
    if (options.repeat > 1 || options.command == "firmware") {
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    return selvane::cli::run(options, std::cout, std::cerr, &interrupted);
}
