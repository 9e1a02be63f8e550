// A schedule run in the real window (TForm1, offscreen) against the
// simulated drive on a pseudo-terminal whose every reply byte takes its time
// on the line, at 9600 baud:
//  - the longest time the interface thread does not process events while a
//    loop run goes and the main page polls (a zero-interval probe timer fires
//    whenever the thread gets to its events; the longest gap between two
//    firings), against one transaction plus 5 ms;
//  - the CPU time of the interface thread and of the run's thread per second
//    of a dwell, with the schedule page shown (no polling there).
// Prints figures and asserts nothing. Run with QT_QPA_PLATFORM=offscreen
// when there is no display.
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/style.h"
#include "app/tform1.h"
#include "bench/window_bench.h"
#include "form/main_form.h"
#include "sim/simulated_drive.h"

namespace {

using selvane::bench::Clock;
using selvane::bench::eventGaps;
using selvane::bench::msBetween;
using selvane::bench::percentile;
using selvane::bench::runFor;
using selvane::bench::threadCpuMs;
using namespace std::chrono_literals;
using selvane::ui::Control;

constexpr uint32_t baud = 9600;
// Layout 1 holding registers.
constexpr uint16_t accelerationRegister = 7;
constexpr uint16_t decelerationRegister = 8;
constexpr uint16_t workSpeedRegister = 14;

// CPU time of this process's thread with the given name, from /proc (in
// clock ticks of 10 ms); nothing when there is none.
std::optional<double> namedThreadCpuMs(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        std::getline(comm, threadName);
        if (threadName != name) continue;
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The fields after the name in parentheses; utime and stime are the
        // 14th and 15th of the line.
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        std::vector<std::string> fields;
        for (std::string f; rest >> f;) fields.push_back(f);
        if (fields.size() < 13) return std::nullopt;
        const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
        return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return std::nullopt;
}

double lineMs(int bytes) { return selvane::bench::lineMs(bytes, baud); }

void setSteps(selvane::app::TForm1& window, int32_t first, int32_t second, int wait, bool loop) {
    selvane::form::SchedulePage& page = window.form().schedulePage();
    window.run([&] { page.Button_clearSchedClick(); });
    window.run([&] { page.Button_addScheduleClick(); });
    window.view().setText(Control::Edit_schedTarg1, std::to_string(first));
    window.view().setText(Control::Edit_schedTemp1, std::to_string(wait));
    window.view().setText(Control::Edit_schedTarg2, std::to_string(second));
    window.view().setText(Control::Edit_schedTemp2, std::to_string(wait));
    window.view().setChecked(Control::Switch_schedLoop, loop);
    window.run([&] { page.Switch_schedLoopSwitch(); });
}

bool start(selvane::app::TForm1& window) {
    window.run([&] { window.form().schedulePage().Button_schedStartClick(); });
    return window.form().scheduleRunning();
}

void stop(selvane::app::TForm1& window) {
    window.run([&] { window.form().schedulePage().Button_schedStopMouseDown(); });
    selvane::app::waitUntil([&] { return !window.form().scheduleRunning(); }, 10s);
}

}  // namespace

int main(int argc, char** argv) {
    selvane::bench::prepareOffscreen();
    QApplication app(argc, argv);
    selvane::app::style::apply(app);

    selvane::sim::SimOptions options;
    options.baud = baud;
    options.lineDelay = true;
    selvane::sim::SimulatedDrive drive(options);
    std::string error;
    if (!drive.start(&error)) {
        std::printf("the simulator did not start: %s\n", error.c_str());
        return 1;
    }
    // An axis that reaches its targets in a fraction of a second.
    drive.setHolding(accelerationRegister, 50000);
    drive.setHolding(decelerationRegister, 50000);
    drive.setHolding(workSpeedRegister, 20000);

    selvane::bench::BenchWindow connected(drive.portPath());
    selvane::app::TForm1& window = connected.window;
    if (!connected.connect(baud)) {
        std::printf("the drive was not found\n");
        return 1;
    }
    selvane::form::Navigation& nav = window.form().navigation();
    std::printf("schedule run in the real window, simulated drive at %u baud with line delay\n",
                baud);

    // A loop run of two steps 3000 pulses apart with one-second dwells, the
    // main page polling meanwhile.
    window.run([&] { nav.Button_scheduleClick(); });
    setSteps(window, 3000, 0, 1, true);
    if (!start(window)) {
        std::printf("the run did not start: %s\n",
                    window.recordedErrors().empty() ? "" : window.recordedErrors().back().c_str());
        return 1;
    }
    window.run([&] { nav.Button_homeClick(); });
    const int answeredBefore = drive.requestsAnswered();
    const std::vector<double> gaps = eventGaps(10s);
    const int transactions = drive.requestsAnswered() - answeredBefore;
    stop(window);
    // The longest transaction of the window's own: the position read (two
    // registers), 10 ms pause, request and reply on the line.
    const double transaction = 10 + lineMs(8) + lineMs(9);
    std::printf("loop run with the main page polling, 10 s, %d transactions answered\n",
                transactions);
    std::printf(
        "  longest time without event processing: %.1f ms (p99.9 %.2f ms) against one "
        "transaction + 5 ms = %.1f ms\n",
        percentile(gaps, 1.0), percentile(gaps, 0.999), transaction + 5);

    // A dwell of 30 s on the schedule page: the window waits for the run's
    // display steps only.
    window.run([&] { nav.Button_scheduleClick(); });
    setSteps(window, 0, 3000, 30, false);
    if (!start(window)) {
        std::printf("the second run did not start\n");
        return 1;
    }
    selvane::app::waitUntil([&] { return window.view().visible(Control::ProgressBar1); }, 10s);
    runFor(500ms);
    const auto wallStart = Clock::now();
    const double cpuStart = threadCpuMs();
    const std::optional<double> runCpuStart = namedThreadCpuMs("ScheduleThread");
    runFor(10s);
    const double cpu = threadCpuMs() - cpuStart;
    const std::optional<double> runCpuEnd = namedThreadCpuMs("ScheduleThread");
    const double wall = msBetween(wallStart, Clock::now());
    std::printf("a dwell on the schedule page, %.0f ms\n", wall);
    std::printf("  interface thread CPU: %.1f ms = %.3f %% of one core\n", cpu, 100.0 * cpu / wall);
    if (runCpuStart && runCpuEnd)
        std::printf("  run thread CPU: %.0f ms = %.3f %% of one core (10 ms clock ticks)\n",
                    *runCpuEnd - *runCpuStart, 100.0 * (*runCpuEnd - *runCpuStart) / wall);
    stop(window);
    window.close();
    return 0;
}
