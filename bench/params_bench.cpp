// The parameter pages and the parameter backup against the simulated drive on
// a pseudo-terminal whose every reply byte takes its time on the line, at
// 9600 and 19200 baud, in both register layouts:
//  - the read-back of each parameter page (normal, advanced, extended): its
//    time and the number of transactions the drive received;
//  - one confirmed entry (the jog step: write, commit, alarm word, read-back);
//  - selvane-cli params save, and params load of the drive's own setup, of
//    one with three values changed and of one with every value changed.
// The window logic runs over a view in memory. Prints figures and asserts
// nothing.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/cli.h"
#include "drive/drive_link.h"
#include "form/main_form.h"
#include "params/parameter_table.h"
#include "serial/posix_port_driver.h"
#include "serial/serial_link.h"
#include "sim/simulated_drive.h"
#include "ui/memory_view.h"

namespace {

using Clock = std::chrono::steady_clock;
using selvane::ui::Control;
namespace form = selvane::form;
namespace params = selvane::params;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

template <typename Work>
void figure(selvane::sim::SimulatedDrive& drive, const char* what, Work work) {
    drive.clearTraffic();
    const auto t0 = Clock::now();
    bool failed = false;
    if constexpr (std::is_void_v<decltype(work())>)
        work();
    else
        failed = work() != 0;
    const double ms = msSince(t0);
    std::printf("  %-34s %8.1f ms  %3zu transactions%s\n", what, ms, drive.traffic().size(),
                failed ? "  (failed)" : "");
}

int runCli(const std::string& port, uint32_t baud, std::vector<std::string> words) {
    selvane::cli::CliOptions o;
    std::vector<std::string> argv = {"--port", port, "--baud", std::to_string(baud)};
    argv.insert(argv.end(), words.begin(), words.end());
    std::string error;
    if (selvane::cli::parseArguments(argv, o, error) != selvane::cli::Parsed::Run) {
        std::printf("  bad arguments: %s\n", error.c_str());
        return 2;
    }
    std::ostringstream out, err;
    const int status = selvane::cli::run(o, out, err);
    if (status != 0) std::printf("  %s", err.str().c_str());
    return status;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The backup with the named parameters (all of them when none are named)
// changed: a number one lower, or one higher when it is 1 or less; the
// counting direction reversed.
std::string changedBackup(const std::string& backup, const std::vector<std::string>& names) {
    std::istringstream in(backup);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        const std::string name = line.substr(0, space);
        const bool chosen =
            names.empty() || std::find(names.begin(), names.end(), name) != names.end();
        if (space != std::string::npos && chosen && params::paramByCliName(name)) {
            const long value = std::stol(line.substr(space + 1));
            line = name + " " + std::to_string(value > 1 ? value - 1 : value + 1);
        } else if (chosen && name == "count-direction") {
            line = line == "count-direction cw" ? "count-direction ccw" : "count-direction cw";
        }
        out += line + "\n";
    }
    return out;
}

void measure(uint32_t baud, int profile) {
    selvane::sim::SimOptions options;
    options.baud = baud;
    options.lineDelay = true;
    options.profile = profile;
    selvane::sim::SimulatedDrive drive(options);
    std::string error;
    if (!drive.start(&error)) {
        std::printf("%u baud: the simulator did not start: %s\n", baud, error.c_str());
        return;
    }
    std::printf("%u baud, layout %d:\n", baud, profile);
    {
        selvane::serial::PosixPortDriver driver;
        selvane::serial::SerialLink link(driver);
        selvane::drive::DriveLink driveLink(link);
        selvane::ui::MemoryView view;
        form::MainForm window(view, driveLink, {},
                              [&] { return std::vector<std::string>{drive.portPath()}; });
        window.FormCreate(1033);
        view.setItemIndex(Control::ComboEdit_baudRate, baud == 9600 ? 0 : 1);
        window.connectionSearch().Button_enterCOMClick();
        if (window.navigation().currentPage() != form::page::main) {
            std::printf("  the window did not connect\n");
            return;
        }
        form::ParameterPages& pages = window.parameterPages();
        figure(drive, "normal page read-back",
               [&] { return pages.readPageParameters(form::page::setup); });
        figure(drive, "advanced page read-back",
               [&] { return pages.readPageParameters(form::page::advancedSetup); });
        figure(drive, "extended page read-back",
               [&] { return pages.readPageParameters(form::page::extendedSetup); });
        view.setText(Control::Edit_jogStepLenght, "123");
        figure(drive, "one confirmed entry (jog step)",
               [&] { pages.enterParameter(params::Param::jogStepLenght); });
        window.FormDestroy();
    }
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("selvane-params-bench-" + std::to_string(getpid()) + ".params"))
                                 .string();
    int status = 0;
    figure(drive, "params save (whole setup)", [&] {
        status = runCli(drive.portPath(), baud, {"params", "save", file});
    });
    if (status == 0) {
        const std::string saved = readText(file);
        figure(drive, "params load, nothing changed", [&] {
            return runCli(drive.portPath(), baud, {"params", "load", file});
        });
        // Three values other than the drive's, then every one: each numeric
        // parameter one lower (one higher at its minimum), the counting
        // direction reversed. The drive holds the saved setup before each.
        const std::string changed = file + ".changed";
        for (const auto& [what, names] :
             {std::pair<const char*, std::vector<std::string>>{
                  "params load, three changed", {"jog-step", "jog-speed", "kp-position"}},
              {"params load, every value changed", {}}}) {
            writeText(changed, changedBackup(saved, names));
            figure(drive, what, [&] {
                return runCli(drive.portPath(), baud, {"params", "load", changed});
            });
            runCli(drive.portPath(), baud, {"params", "load", file});
        }
        std::filesystem::remove(changed);
    }
    std::filesystem::remove(file);
}

}  // namespace

int main() {
    for (uint32_t baud : {9600U, 19200U})
        for (int profile : {1, 0}) measure(baud, profile);
    return 0;
}
