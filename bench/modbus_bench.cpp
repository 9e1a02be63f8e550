// Timing of one-register reads and of a silent drive, over a pseudo-terminal
// against the simulated drive answering without a reply delay. Prints figures;
// asserts nothing. The master pauses 10 ms before every request, so a good
// read costs 10 ms plus the line and the drive; a silent drive costs the
// pause plus one whole read time-out (251 ms) plus the 2 ms rest.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "modbus/transaction.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"

using namespace selvane;

namespace {

struct Figures {
    int ok = 0;
    double median = 0;
    double max = 0;
};

Figures measure(serial::SerialLink& link, int count) {
    std::vector<double> ms;
    Figures f;
    for (int i = 0; i < count; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        serial::LinkGuard held = link.flags().acquire();
        if (modbus::modbusTransaction(link, 1, 4, 1, 1, nullptr, serial::SerialLink::activePort) ==
            0)
            ++f.ok;
        held.release();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.max = ms.back();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int reads = argc > 1 ? std::atoi(argv[1]) : 200;
    sim::SimOptions o;
    o.replyDelayMs = 0;
    sim::SimulatedDrive drive(o);
    std::string error;
    if (!drive.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
    }
    serial::PosixPortDriver driver;
    serial::SerialLink link(driver);
    if (serial::openWithLine(link, drive.portPath(), 9600, 2) != 0) {
        std::fprintf(stderr, "cannot open %s\n", drive.portPath().c_str());
        return 1;
    }
    const Figures good = measure(link, reads);
    std::printf(
        "one-register read: transactions %d ok %d median_ms %.3f max_ms %.3f "
        "(over the 10 ms pause: %.3f)\n",
        reads, good.ok, good.median, good.max, good.median - 10.0);
    drive.setFaults(sim::faultBit(sim::Fault::Silent));
    const Figures silent = measure(link, 10);
    std::printf("silent drive: transactions 10 ok %d median_ms %.3f max_ms %.3f\n", silent.ok,
                silent.median, silent.max);
    return 0;
}
