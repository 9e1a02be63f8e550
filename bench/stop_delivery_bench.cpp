// How long a STOP whose reply was lost takes to be confirmed, in the window
// logic against the simulated drive at 9600 baud with every reply byte held
// for its time on the line. The axis moves; STOP is pressed with one reply of
// its stopping read-modify-write lost (the read or the write; a late reply or
// a bad CRC); the polling ticks then run as Timer1 runs them (50 ms after the
// end of the previous one) until the drive's echo confirms the stop. Printed
// for each case: how long the STOP handler took (the failed transaction
// included), how long from its end, when the drive answers again, to the
// confirmation, in how many ticks, and when the axis stood still.
//
// Then a jog released while the adapter is unplugged: the time from the
// replug to the confirmed release.
//
// The window logic runs over a view in memory. Prints figures and asserts
// nothing.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
namespace sim = selvane::sim;

constexpr uint16_t kJogSpeed = 13;
constexpr uint16_t kWorkSpeed = 14;
constexpr uint16_t kTarget = 43;
constexpr uint16_t kStatusWord = 1;
constexpr uint16_t kRunning = 1U << 6;
constexpr auto kTimerInterval = std::chrono::milliseconds(50);

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The window on a drive at 9600 baud, line delay on.
struct Bench {
    explicit Bench(sim::SimOptions options) : drive(options) {}

    bool start() {
        std::string error;
        if (!drive.start(&error)) {
            std::printf("  the simulator did not start: %s\n", error.c_str());
            return false;
        }
        window.FormCreate(1033);
        window.connectionSearch().Button_enterCOMClick();
        if (window.navigation().currentPage() != form::page::main) {
            std::printf("  the window did not connect\n");
            return false;
        }
        return true;
    }
    // One tick of Timer1, after its interval.
    void tick() {
        std::this_thread::sleep_for(kTimerInterval);
        window.polling().Timer1Timer();
    }
    bool tickUntil(const std::function<bool()>& done, int maxTicks, int& ticks) {
        for (ticks = 0; !done(); ++ticks) {
            if (ticks == maxTicks) return false;
            tick();
        }
        return true;
    }
    bool running() const { return (drive.input(kStatusWord).value_or(0) & kRunning) != 0; }
    bool pending() const { return window.motionCommands().pending() != 0; }

    sim::SimulatedDrive drive;
    selvane::serial::PosixPortDriver driver;
    selvane::serial::SerialLink link{driver};
    selvane::drive::DriveLink driveLink{link};
    selvane::ui::MemoryView view;
    form::MainForm window{
        view, driveLink, {}, [this] { return std::vector<std::string>{drive.portPath()}; }};
};

void lostStop(const char* what, int after, sim::Fault fault) {
    sim::SimOptions options;
    options.lineDelay = true;
    options.lateByMs = 300;  // past the reply window and the drain after it
    Bench b(options);
    if (!b.start()) return;
    b.drive.setHolding(kWorkSpeed, 2000);
    b.drive.setHolding(kTarget, 1);  // 100000
    b.drive.setHolding(kTarget + 1, 34464);
    b.view.setText(Control::Edit_target, "100000");
    b.window.polling().Timer1Timer();
    b.window.motionButtons().Button_startClick();
    int ticks = 0;
    if (!b.tickUntil([&] { return b.running(); }, 100, ticks)) {
        std::printf("  %-26s the axis did not start\n", what);
        return;
    }

    b.drive.setFaultsOnce(after, sim::faultBit(fault));
    const auto pressed = Clock::now();
    b.window.motionButtons().Button_stopMouseDown();
    const double handler = msSince(pressed);
    const bool lost = b.pending();
    const auto answering = Clock::now();
    const bool confirmed = b.tickUntil([&] { return !b.pending(); }, 100, ticks);
    const double toConfirm = msSince(answering);
    int moreTicks = 0;
    const bool still = b.tickUntil([&] { return !b.running(); }, 400, moreTicks);
    const double toStill = msSince(pressed);
    if (!lost) {
        std::printf("  %-26s the stop was confirmed by the handler itself (%.0f ms)\n", what,
                    handler);
    } else if (!confirmed) {
        std::printf("  %-26s NOT confirmed after %d ticks\n", what, ticks);
    } else {
        std::printf(
            "  %-26s handler %6.1f ms, confirmed %6.1f ms later in %d tick%s; axis %s %.0f "
            "ms after the press\n",
            what, handler, toConfirm, ticks, ticks == 1 ? "" : "s", still ? "still" : "NOT still",
            toStill);
    }
    b.window.FormDestroy();
}

void releasedWhileUnplugged() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("selvane-stop-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    sim::SimOptions options;
    options.lineDelay = true;
    options.linkPath = (dir / "port").string();
    options.replugMs = 60000;
    {
        Bench b(options);
        if (!b.start()) return;
        b.drive.setHolding(kJogSpeed, 300);
        b.window.polling().Timer1Timer();
        b.window.motionButtons().Button_jogIncMouseDown();
        int ticks = 0;
        b.tickUntil([&] { return b.running(); }, 100, ticks);
        b.drive.unplugAfterReplies(1);
        b.tickUntil([&] { return b.window.poll().commLost; }, 100, ticks);
        b.window.motionButtons().Button_jogIncMouseUp();
        // Unplugged for a few reconnect ticks, fewer than slow them down.
        for (int t = 0; t < 3; ++t) b.tick();
        const auto replugged = Clock::now();
        b.drive.replug();
        const bool confirmed = b.tickUntil([&] { return !b.pending(); }, 100, ticks);
        std::printf("  %-26s %s %.1f ms after the replug, in %d tick%s\n",
                    "jog released while unplugged", confirmed ? "confirmed" : "NOT confirmed",
                    msSince(replugged), ticks, ticks == 1 ? "" : "s");
        b.window.FormDestroy();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

int main() {
    std::printf("STOP with one reply lost, 9600 baud, line delay (Timer1 every 50 ms):\n");
    for (int run = 0; run < 3; ++run) {
        lostStop("read, late reply", 0, sim::Fault::LateOnce);
        lostStop("write, late reply", 1, sim::Fault::LateOnce);
        lostStop("read, bad CRC", 0, sim::Fault::BadCrcLow);
        lostStop("write, bad CRC", 1, sim::Fault::BadCrcLow);
    }
    releasedWhileUnplugged();
    return 0;
}
