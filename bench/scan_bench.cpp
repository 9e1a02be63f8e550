// Time of scanning a line for drives, against the simulated drive at real
// line timing (each reply byte held for its 1.15 ms at 9600 baud), three
// drives among the 247 node ids. Prints figures; asserts nothing.
//
// The floor is 247 times the probe's wait for a node that does not answer:
// the pause before the request, the request's 8 bytes on the line, the reply
// window and the quiet line after it. The scan's time over the floor is what
// the drives found (their identification) and the machine add to it.
//
//   scan_bench
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "drive/drive_link.h"
#include "drive/scan.h"
#include "modbus/transaction.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"

using namespace selvane;

int main() {
    sim::SimOptions o;
    o.node = 17;
    o.lineDelay = true;
    for (const uint8_t n : {uint8_t{90}, uint8_t{200}}) {
        sim::OtherDrive d;
        d.node = n;
        o.otherDrives.push_back(d);
    }
    sim::SimulatedDrive drive(o);
    std::string error;
    if (!drive.start(&error)) {
        std::fprintf(stderr, "simulated drive: %s\n", error.c_str());
        return 1;
    }
    serial::PosixPortDriver driver;
    serial::SerialLink link(driver);
    if (serial::openWithLine(link, drive.portPath(), 9600, serial::Parity::Even) != 0) {
        std::fprintf(stderr, "cannot open %s\n", drive.portPath().c_str());
        return 1;
    }
    drive::DriveLink dl(link);
    std::vector<int> found;
    std::vector<double> silentMs;
    const auto began = std::chrono::steady_clock::now();
    for (int node = 1; node <= 247; ++node) {
        const auto t0 = std::chrono::steady_clock::now();
        const drive::NodeFound f = drive::probeNode(dl, static_cast<uint8_t>(node));
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        if (f.presence == drive::Presence::Present)
            found.push_back(node);
        else
            silentMs.push_back(ms);
    }
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double waitMs = modbus::requestPauseMs + modbus::lineTimeMs(8, 9600) +
                          modbus::replyWindowMs + modbus::drainQuietMs;
    const double floor = 247 * waitMs / 1000;
    double silentSum = 0;
    for (double ms : silentMs) silentSum += ms;
    std::printf("scan of nodes 1-247 at 9600 baud, drives at 17, 90, 200\n");
    std::printf("found:");
    for (int n : found) std::printf(" %d", n);
    std::printf(" (%zu of 3)\n", found.size());
    std::printf("probe's wait %.0f ms; floor 247 x wait = %.1f s\n", waitMs, floor);
    std::printf("scan %.1f s; ratio to the floor %.3f\n", total, total / floor);
    std::printf("silent node: mean %.1f ms over %zu nodes\n",
                silentMs.empty() ? 0.0 : silentSum / static_cast<double>(silentMs.size()),
                silentMs.size());
    return 0;
}
