// Time of identifying a drive, by layout and by how the drive answers, against
// the simulated drive over a pseudo-terminal at real line timing (each reply
// byte held for its 1.15 ms at 9600 baud). Prints figures; asserts nothing.
//
// Each case identifies a fresh drive RUNS times (default 5) and prints the
// median, the fastest and the slowest time of identifyDrive, and what the
// identification found each time (the model, or why it failed):
//   layout 1                     the drive answers input 17 at once
//   layout 0, refuses input 17   exception 2 for the layout-1 register
//   layout 0, silent on input 17 no reply for a register it lacks
//   no drive                     a silent line: one step of the connect search
//   layout 1, late first reply   its first reply 150 ms late (late-once)
//   layout 1, late then silent   its first reply 350 ms late, the next request
//                                unanswered (late-then-silent)
//
//   identify_bench [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/strict_int.h"
#include "drive/identification.h"
#include "modbus/result_text.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"

using namespace selvane;

namespace {

struct Case {
    const char* name;
    int profile;
    uint16_t faults;
    int lateByMs;
};

struct Run {
    double ms = 0;
    std::string found;
};

// One identification of a fresh drive; nullopt when the drive or the port
// could not be set up.
std::optional<Run> identifyOnce(const Case& c) {
    sim::SimOptions o;
    o.profile = c.profile;
    o.faults = c.faults;
    o.lateByMs = c.lateByMs;
    o.lineDelay = true;
    sim::SimulatedDrive drive(o);
    std::string error;
    if (!drive.start(&error)) {
        std::fprintf(stderr, "simulated drive: %s\n", error.c_str());
        return std::nullopt;
    }
    serial::PosixPortDriver driver;
    serial::SerialLink link(driver);
    if (serial::openWithLine(link, drive.portPath(), 9600, serial::Parity::Even) != 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", drive.portPath().c_str(),
                     link.active().openFailure.text.c_str());
        return std::nullopt;
    }
    drive::DriveLink driveLink(link);
    driveLink.nodeId = 1;
    drive::DeviceIdentity id;
    drive::IdentifyObserver quiet;
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t result = drive::identifyDrive(driveLink, id, quiet);
    const auto t1 = std::chrono::steady_clock::now();
    Run r;
    r.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    if (result == 0) {
        r.found = "layout " + std::to_string(id.deviceProfile) + " " +
                  drive::modelName(id.modelIndex, id.brakeVariant != 0) + " sw " + id.swVersionText;
    } else {
        r.found = "failed: " + modbus::describeResult(result);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    if (argc > 1) {
        const auto n = tryParseInt(argv[1]);
        if (!n || *n < 1 || *n > 1000) {
            std::fprintf(stderr, "usage: identify_bench [RUNS 1..1000]\n");
            return 2;
        }
        runs = *n;
    }
    const Case cases[] = {
        {"layout 1", 1, 0, 0},
        {"layout 0, refuses input 17", 0, 0, 0},
        {"layout 0, silent on input 17", 0, sim::faultBit(sim::Fault::IgnoreUnknown), 0},
        {"no drive", 1, sim::faultBit(sim::Fault::Silent), 0},
        {"layout 1, late first reply", 1, sim::faultBit(sim::Fault::LateOnce), 150},
        {"layout 1, late then silent", 1, sim::faultBit(sim::Fault::LateThenSilent), 350},
    };
    std::printf("identifyDrive at 9600 baud, line timing, %d runs each\n", runs);
    std::printf("%-30s %9s %9s %9s  %s\n", "drive", "median ms", "min ms", "max ms", "found");
    for (const Case& c : cases) {
        std::vector<double> times;
        std::map<std::string, int> found;
        for (int i = 0; i < runs; ++i) {
            const std::optional<Run> r = identifyOnce(c);
            if (!r) return 1;
            times.push_back(r->ms);
            ++found[r->found];
        }
        std::sort(times.begin(), times.end());
        const double median = times.size() % 2 == 1
                                  ? times[times.size() / 2]
                                  : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
        std::string summary;
        for (const auto& [what, n] : found)
            summary += (summary.empty() ? "" : "; ") + std::to_string(n) + "x " + what;
        std::printf("%-30s %9.1f %9.1f %9.1f  %s\n", c.name, median, times.front(), times.back(),
                    summary.c_str());
    }
    return 0;
}
