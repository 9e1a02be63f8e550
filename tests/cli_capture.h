#pragma once
// selvane-cli run inside the test process: the command line parsed as the
// program parses it, its output and error text kept for the test to read.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace selvane::testing {

class CliCapture {
public:
    // A command line that must parse; the exit status of its run.
    int runCli(const std::vector<std::string>& argv, const std::atomic<bool>* stop = nullptr) {
        cli::CliOptions o;
        std::string error;
        EXPECT_EQ(cli::parseArguments(argv, o, error), cli::Parsed::Run) << error;
        out.str("");
        err.str("");
        return cli::run(o, out, err, stop);
    }

    std::ostringstream out;
    std::ostringstream err;
};

}  // namespace selvane::testing
