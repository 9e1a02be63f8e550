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
#include "form/main_form.h"
#include "sim/simulated_drive.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using selvane::ui::Control;

constexpr uint32_t baud = 9600;
// Layout 1 holding registers.
constexpr uint16_t accelerationRegister = 7;
constexpr uint16_t decelerationRegister = 8;
constexpr uint16_t workSpeedRegister = 14;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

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

void runFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double lineMs(int bytes) { return bytes * 11.0 * 1000.0 / baud; }

// The gaps between two times the interface thread got to its events.
std::vector<double> eventGaps(std::chrono::milliseconds time) {
    std::vector<double> gaps;
    Clock::time_point last = Clock::now();
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        gaps.push_back(msBetween(last, now));
        last = now;
    });
    last = Clock::now();
    probe.start();
    runFor(time);
    probe.stop();
    return gaps;
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SELVANE_NONMODAL_ERRORS", "1");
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

    selvane::app::DriveConnection connection;
    selvane::form::FormSettings settings;
    settings.pinnedPort = drive.portPath();
    selvane::app::TForm1 window(
        connection.link, settings, [] { return std::vector<std::string>{}; }, 1033);
    window.show();
    window.run([&] { window.form().connectionSearch().Button_enterCOMClick(); });
    if (!selvane::app::waitUntil([&] { return window.view().visible(Control::Panel_main); }, 10s)) {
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
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    std::printf("loop run with the main page polling, 10 s, %d transactions answered\n",
                transactions);
    std::printf(
        "  longest time without event processing: %.1f ms (p99.9 %.2f ms) against one "
        "transaction + 5 ms = %.1f ms\n",
        sorted.empty() ? 0.0 : sorted.back(),
        sorted.empty()
            ? 0.0
            : sorted[static_cast<std::size_t>(0.999 * static_cast<double>(sorted.size() - 1))],
        transaction + 5);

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
