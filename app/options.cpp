#include "app/options.h"

#include <optional>
#include <vector>

#include "common/strict_int.h"

namespace selvane::app {
namespace {

bool isHelp(std::string_view a) { return a == "--help" || a == "-h"; }

// "--name value" or "--name=value"; advances i past the value.
bool takeValue(int argc, const char* const* argv, int& i, std::string_view name, std::string& value,
               bool& missing) {
    const std::string_view a = argv[i];
    missing = false;
    if (a == name) {
        if (i + 1 >= argc) {
            missing = true;
            return true;
        }
        value = argv[++i];
        return true;
    }
    if (a.size() > name.size() && a.substr(0, name.size()) == name && a[name.size()] == '=') {
        value = std::string(a.substr(name.size() + 1));
        return true;
    }
    return false;
}

}  // namespace

AppParse helpRequested(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--simulate") {
            for (int j = i + 1; j < argc; ++j)
                if (isHelp(argv[j])) return AppParse::SimulatorHelp;
            return AppParse::Run;
        }
        if (isHelp(a)) return AppParse::Help;
    }
    return AppParse::Run;
}

AppParse parseAppArguments(int argc, const char* const* argv, const char* webSiteFromEnv,
                           AppOptions& options, std::string* error, const char* bootCodeFromEnv) {
    bool webSiteGiven = false;
    std::optional<std::string> bootCode;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        bool missing = false;
        if (isHelp(a)) return AppParse::Help;
        if (a == "--simulate") {
            options.simulate = true;
            // The simulator's parser skips its argv[0]: hand it "--simulate" there.
            std::vector<const char*> rest(argv + i, argv + argc);
            switch (sim::parseSimArguments(static_cast<int>(rest.size()), rest.data(),
                                           options.simOptions, error)) {
                case sim::ParseResult::Help: return AppParse::SimulatorHelp;
                case sim::ParseResult::Error: return AppParse::Error;
                case sim::ParseResult::Run: break;
            }
            break;
        }
        std::string value;
        if (takeValue(argc, argv, i, "--web-site", options.webSite, missing)) {
            webSiteGiven = true;
        } else if (takeValue(argc, argv, i, "--boot-code", value, missing)) {
            bootCode = value;
        } else if (takeValue(argc, argv, i, "--net-timeout", value, missing)) {
            const std::optional<int32_t> ms = missing ? std::nullopt : tryParseInt(value);
            if (!missing && (!ms || *ms < 0 || *ms > 60000)) {
                if (error) *error = "--net-timeout is 0..60000 ms";
                return AppParse::Error;
            }
            if (ms) options.netTimeoutMs = static_cast<uint32_t>(*ms);
        } else if (takeValue(argc, argv, i, "--reply-margin", value, missing)) {
            const std::optional<int32_t> ms = missing ? std::nullopt : tryParseInt(value);
            if (!missing && (!ms || *ms < 0 || *ms > 10000)) {
                if (error) *error = "--reply-margin is 0..10000 ms";
                return AppParse::Error;
            }
            if (ms) options.replyMarginMs = static_cast<uint32_t>(*ms);
        } else if (!takeValue(argc, argv, i, "--screenshots", options.screenshotDir, missing)) {
            if (error) *error = "unknown option '" + std::string(a) + "'";
            return AppParse::Error;
        }
        if (missing) {
            if (error) *error = "option '" + std::string(a) + "' needs a value";
            return AppParse::Error;
        }
    }
    if (!webSiteGiven && webSiteFromEnv != nullptr) options.webSite = webSiteFromEnv;
    std::string why;
    const std::optional<firmware::BootCode> code =
        firmware::resolveBootCode(bootCode ? bootCode->c_str() : nullptr, bootCodeFromEnv, &why);
    if (!code) {
        if (error) *error = why;
        return AppParse::Error;
    }
    options.bootCode = *code;
    return AppParse::Run;
}

std::string appUsage(std::string_view program) {
    std::string u = "Usage: ";
    u += program;
    u += " [--web-site URL] [--boot-code CODE] [--net-timeout MS]\n"
         "                [--reply-margin MS] [--screenshots DIR] [--help] [--simulate [SIMULATOR "
         "OPTIONS]]\n"
         "\n"
         "Commissioning of one Selvane positioning drive over a serial line (Modbus RTU).\n"
         "\n"
         "  --web-site URL      address the logo opens (default: the environment variable\n"
         "                      SELVANE_WEB_SITE, else the maker's site)\n"
         "  --boot-code CODE    the four capital letters that the firmware page's Boot mode\n"
         "                      sends, which the drive's firmware checks before it restarts\n"
         "                      into its boot loader (default: the environment variable\n"
         "                      SELVANE_BOOT_CODE, else BOOT, a placeholder that the\n"
         "                      simulated drive accepts)\n"
         "  --net-timeout MS    through a network gateway (a port tcp://HOST:PORT or\n"
         "                      rtu+tcp://HOST:PORT), what a reply may take on top of the\n"
         "                      drive's reply window: 0..60000 ms, default 500\n"
         "  --reply-margin MS   on a serial port, what a reply may take on top of the\n"
         "                      drive's reply window, for a slow adapter or a radio link:\n"
         "                      0..10000 ms, default 0\n"
         "  --screenshots DIR   render each of the eight pages to DIR/page-N-NAME.png, then\n"
         "                      the alarm history (alarm-history.png), a schedule run\n"
         "                      (schedule-run.png) and the restore dialog\n"
         "                      (restore-setup.png), and exit; connects to a simulated\n"
         "                      drive first (started with default options unless\n"
         "                      --simulate is given). Needs no display: run with\n"
         "                      -platform offscreen\n"
         "  --simulate ...      start a simulated drive on a pseudo-terminal inside the\n"
         "                      program; its port is listed first and selected. Every\n"
         "                      argument after --simulate is a simulator option (the same\n"
         "                      as selvane-sim's; see --simulate --help)\n"
         "  --help              this text\n"
         "\n"
         "Qt's own options (-platform NAME, -style NAME, ...) are accepted as well.\n";
    return u;
}

}  // namespace selvane::app
