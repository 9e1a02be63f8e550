// The parameter pages and the parameter backup against the simulated drive on
// a pseudo-terminal whose every reply byte takes its time on the line, at
// 9600 and 19200 baud, in both register layouts:
//  - the read-back of each parameter page (normal, advanced, extended): its
//    time and the number of transactions the drive received;
//  - one confirmed entry (the jog step: write, commit, alarm word, read-back);
//  - selvane-cli params save and params load of the whole setup.
// The window logic runs over a view in memory. Prints figures and asserts
// nothing.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "drive/drive_link.h"
#include "form/main_form.h"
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
    work();
    const double ms = msSince(t0);
    std::printf("  %-34s %8.1f ms  %3zu transactions\n", what, ms, drive.traffic().size());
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
    // A setup that the entry rules of the drive's model accept (the drive
    // leaves the factory with 4096 pulses per revolution, beyond them), so
    // that the load writes it all: 1024 pulses per revolution, delta spaces
    // of 500000, a work speed of 1000.
    const uint16_t deltaPos = profile == 1 ? 9 : 8;
    const uint16_t workSpeed = profile == 1 ? 14 : 13;
    drive.setHolding(0, 1024);
    for (uint16_t reg : {deltaPos, static_cast<uint16_t>(deltaPos + 2)}) {
        drive.setHolding(reg, 0x0007);
        drive.setHolding(static_cast<uint16_t>(reg + 1), 0xA120);
    }
    drive.setHolding(workSpeed, 1000);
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
               [&] { pages.readPageParameters(form::page::setup); });
        figure(drive, "advanced page read-back",
               [&] { pages.readPageParameters(form::page::advancedSetup); });
        figure(drive, "extended page read-back",
               [&] { pages.readPageParameters(form::page::extendedSetup); });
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
    if (status == 0)
        figure(drive, "params load (whole setup)", [&] {
            runCli(drive.portPath(), baud, {"params", "load", file});
        });
    std::filesystem::remove(file);
}

}  // namespace

int main() {
    for (uint32_t baud : {9600U, 19200U})
        for (int profile : {1, 0}) measure(baud, profile);
    return 0;
}
