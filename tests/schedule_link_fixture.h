#pragma once
// A simulated drive (layout 1, node 1, 9600 baud, even parity) on its own
// pseudo-terminal, the link opened on it with the drive's layout, and the
// schedule's drive operations over that link. The drive's clock stands still:
// its axis does not move, so the status word is what a test sets.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "drive/drive_link.h"
#include "schedule/link_drive.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"

namespace selvane::testing {

// Holding and input registers of layout 1, as the drive documents them.
constexpr uint16_t controlWordRegister = 42;
constexpr uint16_t targetHighRegister = 43;
constexpr uint16_t targetLowRegister = 44;
constexpr uint16_t statusWordRegister = 1;

class ScheduleLinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sim = std::make_unique<sim::SimulatedDrive>(sim::SimOptions{}, sim::DriveTime::Manual);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        ASSERT_EQ(serial::openWithLine(link, sim->portPath(), 9600, serial::Parity::Even), 0);
        drive.nodeId = 1;
        drive.map.fill(1);
    }

    std::vector<uint16_t> statusWords() {
        std::lock_guard<std::mutex> lock(statusMutex);
        return stored;
    }

    serial::PosixPortDriver driver;
    serial::SerialLink link{driver};
    drive::DriveLink drive{link};
    std::unique_ptr<sim::SimulatedDrive> sim;
    std::atomic<uint16_t> lastControlWord{0};
    std::mutex statusMutex;
    std::vector<uint16_t> stored;
    schedule::LinkScheduleDrive ops{drive, lastControlWord, [this](uint16_t w) {
                                        std::lock_guard<std::mutex> lock(statusMutex);
                                        stored.push_back(w);
                                    }};
};

}  // namespace selvane::testing
