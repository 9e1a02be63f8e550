#pragma once
// Command line of selvane-setup:
//   selvane-setup [--web-site URL] [--screenshots DIR] [--help] [--simulate [SIMULATOR OPTIONS]]
// Every argument after --simulate belongs to the simulated drive's own options.
#include <string>
#include <string_view>

#include "sim/options.h"

namespace selvane::app {

struct AppOptions {
    bool simulate = false;       // start a simulated drive in-process
    sim::SimOptions simOptions;  // its options (after --simulate)
    std::string webSite;         // --web-site, else SELVANE_WEB_SITE; empty: built-in default
    std::string screenshotDir;   // --screenshots: render every page there and exit
};

enum class AppParse { Run, Help, SimulatorHelp, Error };

// Reads the arguments (argv[0] is the program and is skipped). webSiteFromEnv
// is the value of SELVANE_WEB_SITE (nullptr when unset); --web-site wins over it.
AppParse parseAppArguments(int argc, const char* const* argv, const char* webSiteFromEnv,
                           AppOptions& options, std::string* error);

// Looks for a request for help without parsing anything else, so that help
// works before the toolkit starts (and without a display).
AppParse helpRequested(int argc, const char* const* argv);

std::string appUsage(std::string_view program);

}  // namespace selvane::app
