#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << selvane::cli::usage();
        return 0;
    }
    selvane::cli::CliOptions options;
    std::string error;
    if (!selvane::cli::parseArguments(args, options, error)) {
        std::cerr << "selvane-cli: " << error << "\n" << selvane::cli::usage();
        return 2;
    }
    return selvane::cli::run(options, std::cout, std::cerr);
}
