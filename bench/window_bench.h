#pragma once
// What the benchmarks of the real window share: clocks, running the event
// loop for a while, the time of bytes on the line, and a window (TForm1,
// offscreen) connected to a simulated drive on its main page.
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/tform1.h"
#include "form/main_form.h"

namespace selvane::bench {

using Clock = std::chrono::steady_clock;

inline double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// CPU time of the calling thread.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the event loop (blocking in it between events) for the given time.
inline void runFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The p-quantile (0..1) of the values; 0 for none.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    return v[i];
}

// Runs the event loop for the given time and returns the gaps between two
// times the interface thread got to its events: the longest is the longest
// the window was deaf to the technician.
inline std::vector<double> eventGaps(std::chrono::milliseconds time) {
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

// Time of n bytes on the line: 11 bits a character.
inline double lineMs(int bytes, uint32_t baud) { return bytes * 11.0 * 1000.0 / baud; }

// Before the QApplication: the offscreen platform unless another is set, and
// error messages that do not wait for a click.
inline void prepareOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SELVANE_NONMODAL_ERRORS", "1");
}

// The window with the drive's port as the only one offered.
class BenchWindow {
public:
    explicit BenchWindow(const std::string& port)
        : window(
              connection.link, settingsFor(port), [] { return std::vector<std::string>{}; }, 1033) {
        window.show();
    }

    // The connect search at the given speed; true once the main page shows
    // (within ten seconds).
    bool connect(uint32_t baud) {
        using ui::Control;
        window.view().setItemIndex(Control::ComboEdit_baudRate, baud == 19200 ? 1 : 0);
        window.run([&] { window.form().connectionSearch().Button_enterCOMClick(); });
        return app::waitUntil([&] { return window.view().visible(Control::Panel_main); },
                              std::chrono::seconds(10));
    }

    app::DriveConnection connection;
    app::TForm1 window;

private:
    static form::FormSettings settingsFor(const std::string& port) {
        form::FormSettings settings;
        settings.pinnedPort = port;
        return settings;
    }
};

}  // namespace selvane::bench
