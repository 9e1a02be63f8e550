#pragma once
// Command line of selvane-setup:
//   selvane-setup [--web-site URL] [--boot-code CODE] [--net-timeout MS]
//                 [--reply-margin MS] [--screenshots DIR] [--help] [--simulate [SIMULATOR OPTIONS]]
// Every argument after --simulate belongs to the simulated drive's own options.
#include <string>
#include <string_view>

#include "firmware/boot_code.h"
#include "net/network_port_driver.h"
#include "sim/options.h"

namespace selvane::app {

struct AppOptions {
    bool simulate = false;       // start a simulated drive in-process
    sim::SimOptions simOptions;  // its options (after --simulate)
    std::string webSite;         // --web-site, else SELVANE_WEB_SITE; empty: built-in default
    std::string screenshotDir;   // --screenshots: render every page there and exit
    // --boot-code, else SELVANE_BOOT_CODE, else the placeholder.
    firmware::BootCode bootCode;
    // --net-timeout: what a reply through a network gateway may take on top
    // of the drive's reply window (as selvane-cli's option).
    uint32_t netTimeoutMs = net::defaultNetAllowanceMs;
    // --reply-margin: what a reply on a serial port may take on top of the
    // drive's reply window, for a slow adapter or a radio link (as
    // selvane-cli's option).
    uint32_t replyMarginMs = 0;
};

enum class AppParse { Run, Help, SimulatorHelp, Error };

// Reads the arguments (argv[0] is the program and is skipped). webSiteFromEnv
// and bootCodeFromEnv are the values of SELVANE_WEB_SITE and SELVANE_BOOT_CODE
// (nullptr when unset); the options win over them. A boot code that is not
// four capital letters is an error, wherever it came from.
AppParse parseAppArguments(int argc, const char* const* argv, const char* webSiteFromEnv,
                           AppOptions& options, std::string* error,
                           const char* bootCodeFromEnv = nullptr);

// Looks for a request for help without parsing anything else, so that help
// works before the toolkit starts (and without a display).
AppParse helpRequested(int argc, const char* const* argv);

std::string appUsage(std::string_view program);

}  // namespace selvane::app
