// Start-up of the window: the time from process start until the window has
// painted for the first time, the time the connect button takes to reach the
// main page of a simulated drive, and the resident memory once connected.
// Prints figures and asserts nothing. Run it several times; without a display
// use -platform offscreen (or QT_QPA_PLATFORM=offscreen), which leaves out the
// display server's share of the start-up.
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/program.h"
#include "app/style.h"
#include "app/tform1.h"
#include "form/main_form.h"
#include "sim/simulated_drive.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Milliseconds since the kernel started this process: its start time
// (/proc/self/stat field 22, in clock ticks since boot, so in steps of
// 1 / sysconf(_SC_CLK_TCK) s) against CLOCK_BOOTTIME now. Negative when unreadable.
double msSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    const std::size_t close = line.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string skip;
    for (int field = 3; field < 22; ++field) fields >> skip;
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double nowSeconds =
        static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    return (nowSeconds - static_cast<double>(startTicks) / ticksPerSecond) * 1000.0;
}

// A line of /proc/self/status such as "VmRSS:", in kB; -1 when missing.
long statusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::istringstream value(line.substr(key.size()));
        long kb = -1;
        value >> kb;
        return kb;
    }
    return -1;
}

// Notes the first paint of one widget.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* target) : target_(target) { target->installEventFilter(this); }
    bool painted() const { return painted_; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target_ && event->type() == QEvent::Paint) painted_ = true;
        return false;
    }

private:
    QWidget* target_;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point mainStart = Clock::now();
    const double processAgeAtMain = msSinceProcessStart();
    using namespace selvane;
    qputenv("SELVANE_NONMODAL_ERRORS", "1");

    QApplication application(argc, argv);
    app::style::apply(application);
    sim::SimulatedDrive drive{sim::SimOptions{}};
    std::string error;
    if (!drive.start(&error)) {
        std::fprintf(stderr, "simulated drive: %s\n", error.c_str());
        return 1;
    }
    app::DriveConnection connection;
    form::FormSettings settings;
    settings.pinnedPort = drive.portPath();
    app::TForm1 window(connection.link, settings, app::systemSerialPorts,
                       form::languageIdForLocale(QLocale::system().name().toStdString()));
    FirstPaint paint(&window);
    window.show();
    const bool shown = app::waitUntil([&] { return paint.painted(); }, 10s);
    const Clock::time_point shownAt = Clock::now();
    const double processAgeShown = msSinceProcessStart();
    const long rssShown = statusKb("VmRSS:");

    const Clock::time_point pressed = Clock::now();
    window.run([&] { window.form().connectionSearch().Button_enterCOMClick(); });
    QWidget* mainPage = window.widget(ui::Control::Panel_main);
    const bool connected = app::waitUntil([&] { return mainPage->isVisible(); }, 10s);
    const Clock::time_point mainShown = Clock::now();
    app::settle(1s);  // the main page polls meanwhile
    const long rssConnected = statusKb("VmRSS:");
    const long peak = statusKb("VmHWM:");

    std::printf("platform                      %s\n", qPrintable(QApplication::platformName()));
    if (!shown) std::printf("window shown                  not painted within 10 s\n");
    std::printf(
        "window shown (first paint)    %.1f ms after process start (kernel start time, "
        "%ld ms steps)\n",
        processAgeShown, 1000 / sysconf(_SC_CLK_TCK));
    std::printf(
        "                              %.1f ms after main() began (process was %.1f ms "
        "old then)\n",
        msBetween(mainStart, shownAt), processAgeAtMain);
    if (connected) {
        std::printf("connect to the main page      %.1f ms\n", msBetween(pressed, mainShown));
    } else {
        std::printf("connect to the main page      not reached within 10 s\n");
    }
    std::printf("resident memory (VmRSS)       %ld kB shown, %ld kB connected 1 s later\n",
                rssShown, rssConnected);
    std::printf("peak resident memory (VmHWM)  %ld kB\n", peak);
    return 0;
}
