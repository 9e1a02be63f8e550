// selvane-sim: a simulated Selvane drive on a pseudo-terminal.
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>
#include <iostream>
#include <string>

#include "sim/options.h"
#include "sim/simulated_drive.h"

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
    std::cout << drive.portPath() << std::endl;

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
    drive.stop();
    return 0;
}
