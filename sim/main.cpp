// selvane-sim: a simulated Selvane drive on a pseudo-terminal, and on TCP.
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "firmware/image_builder.h"
#include "sim/options.h"
#include "sim/simulated_drive.h"
#include "sim/tcp_bridge.h"

namespace {

// A firmware image the simulated drive's boot loader takes, with the next
// software version, so that an upload shows.
int writeImage(const selvane::sim::SimOptions& options, const std::string& program) {
    const unsigned major = options.swVersion >> 8;
    const unsigned minor = options.swVersion & 0xFF;
    selvane::firmware::ImagePlan plan;
    plan.dataBytes = 8 * 1024;
    plan.version = minor < 255 ? std::to_string(major) + "." + std::to_string(minor + 1)
                               : std::to_string((major + 1) & 0xFF) + ".0";
    const std::vector<uint8_t> image = selvane::firmware::buildImage(plan);
    std::ofstream file(options.writeImagePath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    file.close();
    if (!file) {
        std::cerr << program << ": cannot write " << options.writeImagePath << "\n";
        return 1;
    }
    std::cout << options.writeImagePath << ": " << image.size() << " bytes, software version "
              << plan.version << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace selvane::sim;
    const std::string program = argc > 0 ? argv[0] : "selvane-sim";

    SimOptions options;
    std::string error;
    switch (parseSimArguments(argc, argv, options, &error)) {
        case ParseResult::Help: std::cout << simUsage(program); return 0;
        case ParseResult::Error:
            std::cerr << program << ": " << error << "\n\n" << simUsage(program);
            return 2;
        case ParseResult::Run: break;
    }

    if (!options.writeImagePath.empty()) return writeImage(options, program);

    // Block the stop signals before the worker thread exists, so that it
    // inherits the mask and only sigtimedwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SimulatedDrive drive(options);
    if (!drive.start(&error)) {
        std::cerr << program << ": " << error << "\n";
        return 1;
    }
    // With --tcp the drive is reached through the bridge: its address is
    // the port to open.
    std::optional<TcpBridge> bridge;
    if (options.tcpPort) {
        bridge.emplace([&drive] { return drive.portPath(); }, options.baud, options.parity,
                       options.framing);
        if (!bridge->start(static_cast<uint16_t>(*options.tcpPort), &error)) {
            std::cerr << program << ": " << error << "\n";
            return 1;
        }
        std::cout << bridge->address() << std::endl;
    } else {
        std::cout << drive.portPath() << std::endl;
    }

    // Wait for a stop signal; look now and then whether the drive hung up or
    // its port was unplugged or came back.
    const timespec step = {0, 100 * 1000 * 1000};
    bool unplugged = false;
    while (drive.serving()) {
        const int signal = sigtimedwait(&stopSignals, nullptr, &step);
        if (signal == SIGINT || signal == SIGTERM) break;
        if (drive.unplugged() != unplugged) {
            unplugged = !unplugged;
            if (unplugged)
                std::cerr << program << ": the port is unplugged; it comes back in "
                          << options.replugMs << " ms\n";
            else
                std::cerr << program << ": the port is back at " << drive.portPath() << "\n";
        }
    }
    if (!drive.serving()) std::cerr << program << ": the drive dropped the line\n";
    if (bridge) bridge->stop();
    drive.stop();
    return 0;
}
