// Start-up of the window: the time from process start until the window has
// painted for the first time, the time the connect button takes to reach the
// main page of a simulated drive, and the resident memory once connected.
// Prints figures and asserts nothing. Without a display use -platform
// offscreen (or QT_QPA_PLATFORM=offscreen), which leaves out the display
// server's share of the start-up.
//
// Without arguments it compares: it starts itself RUNS times (default 5) as
// the tool's window (--window) and as a bare Qt window of the same size
// (--bare, an empty QWidget: the toolkit's own cost), alternately, and prints
// the median of each figure for both and their ratio and difference; a third
// run each time (--bare-text) is the bare window with the tool's style, one
// label and one editable selector: what showing styled text costs at all. A child
// it starts counts from the moment it was spawned (the parent's clock, passed
// in the environment), which includes loading the program and its
// libraries; started by hand it counts from the kernel's start time of the
// process, known only in clock ticks.
//
// The first paint is over when the window and every control shown have
// painted and the frame was handed to the platform: the first event that is
// not a paint after the window's first paint event marks it.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

// The variable through which the comparing parent passes the moment it
// spawned the child (steady clock, nanoseconds).
constexpr const char* spawnedAtVariable = "SELVANE_BENCH_SPAWNED_AT_NS";

long long steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Milliseconds since the parent spawned this process, when it says so; else
// since the kernel started it. The second: whether the spawn time was known.
std::pair<double, bool> processAgeMs() {
    if (const char* spawned = std::getenv(spawnedAtVariable)) {
        const long long at = std::atoll(spawned);
        if (at > 0) return {static_cast<double>(steadyNs() - at) / 1e6, true};
    }
    return {msSinceProcessStart(), false};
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

// Notes the end of the first paint of one window: the first event of any
// object that is not a paint, after the window's first paint event (its
// controls paint after it, and the frame is flushed before the event loop
// delivers anything else). The time and the process age are taken then.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* target) : target_(target) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool painted() const { return done_; }
    Clock::time_point paintedAt() const { return at_; }
    double processAgeAtPaint() const { return age_; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_) return false;
        if (!started_) {
            started_ = watched == target_ && event->type() == QEvent::Paint;
        } else if (event->type() != QEvent::Paint) {
            at_ = Clock::now();
            age_ = processAgeMs().first;
            done_ = true;
        }
        return false;
    }

private:
    QWidget* target_;
    bool started_ = false;
    bool done_ = false;
    Clock::time_point at_{};
    double age_ = -1;
};

// One line that the comparing parent reads: "RESULT <first paint ms> <rss kB>".
void printResult(double firstPaintMs, long rssKb) {
    std::printf("RESULT %.1f %ld\n", firstPaintMs, rssKb);
}

// A bare Qt window of the design size: the same toolkit start-up and first
// paint, nothing of the tool; its memory is read after the same 1 s settle.
// With text, the least a window of the tool's kind needs: the tool's style
// (font, palette, style sheet), one line of text and one editable selector.
int runBare(int argc, char** argv, bool withText) {
    QApplication application(argc, argv);
    if (withText) selvane::app::style::apply(application);
    QWidget window;
    window.resize(800, 480);
    if (withText) {
        auto* label = new QLabel(QStringLiteral("Select COM port"), &window);
        label->setGeometry(100, 154, 200, 20);
        auto* box = new QComboBox(&window);
        box->setEditable(true);
        box->addItems({QStringLiteral("9600"), QStringLiteral("19200")});
        box->setGeometry(100, 182, 200, 28);
    }
    FirstPaint paint(&window);
    window.show();
    const bool shown = selvane::app::waitUntil([&] { return paint.painted(); }, 10s);
    selvane::app::settle(1s);
    printResult(shown ? paint.processAgeAtPaint() : -1, statusKb("VmRSS:"));
    return 0;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs this program with the mode (its standard output into a pipe, its
// errors discarded, the spawn time in its environment), returns its RESULT
// figures (or -1s).
std::pair<double, double> runChild(const std::string& self, const char* mode) {
    int out[2];
    if (pipe(out) != 0) return {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // This environment without a spawn time of its own, and the child's.
    std::vector<char*> envp;
    const std::string prefix = std::string(spawnedAtVariable) + "=";
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string_view(*e).substr(0, prefix.size()) != prefix) envp.push_back(*e);
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(mode), nullptr};
    pid_t pid = -1;
    // The moment is taken as late as can be: just before the spawn.
    std::string spawnedAt = prefix + std::to_string(steadyNs());
    envp.push_back(spawnedAt.data());
    envp.push_back(nullptr);
    const int spawned =
        posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::pair<double, double> result{-1, -1};
    if (spawned != 0) {
        close(out[0]);
        return result;
    }
    FILE* child = fdopen(out[0], "r");
    char line[512];
    while (child != nullptr && std::fgets(line, sizeof line, child) != nullptr) {
        double ms = 0;
        long kb = 0;
        if (std::sscanf(line, "RESULT %lf %ld", &ms, &kb) == 2)
            result = {ms, static_cast<double>(kb)};
    }
    if (child != nullptr) std::fclose(child);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

int compare(const std::string& self, int runs) {
    std::vector<double> toolMs, toolKb, bareMs, bareKb, textMs, textKb;
    for (int i = 0; i < runs; ++i) {
        const auto tool = runChild(self, "--window");
        const auto bare = runChild(self, "--bare");
        const auto text = runChild(self, "--bare-text");
        if (tool.first >= 0) toolMs.push_back(tool.first), toolKb.push_back(tool.second);
        if (bare.first >= 0) bareMs.push_back(bare.first), bareKb.push_back(bare.second);
        if (text.first >= 0) textMs.push_back(text.first), textKb.push_back(text.second);
    }
    const double tMs = median(toolMs), bMs = median(bareMs);
    const double tKb = median(toolKb), bKb = median(bareKb);
    std::printf("runs of each                  %zu tool, %zu bare (of %d)\n", toolMs.size(),
                bareMs.size(), runs);
    std::printf("first paint after start       tool %.1f ms, bare Qt window %.1f ms: %.2f x\n", tMs,
                bMs, bMs > 0 ? tMs / bMs : 0.0);
    std::printf(
        "resident memory (VmRSS)       tool %.0f kB connected, bare Qt window %.0f kB: "
        "+%.1f MB\n",
        tKb, bKb, (tKb - bKb) / 1024.0);
    const double xMs = median(textMs), xKb = median(textKb);
    std::printf(
        "with the style, a label and a selector: %.1f ms, %.0f kB: %.2f x, +%.1f MB over the "
        "bare window\n",
        xMs, xKb, bMs > 0 ? xMs / bMs : 0.0, (xKb - bKb) / 1024.0);
    std::printf("(medians; from the spawn of each run to the end of its first paint)\n");
    return 0;
}

int runWindow(int argc, char** argv, bool resultLine) {
    const Clock::time_point mainStart = Clock::now();
    const auto [processAgeAtMain, spawnKnown] = processAgeMs();
    using namespace selvane;
    qputenv("SELVANE_NONMODAL_ERRORS", "1");

    QApplication application(argc, argv);
    const Clock::time_point applicationMade = Clock::now();
    app::style::apply(application);
    const Clock::time_point styled = Clock::now();
    sim::SimulatedDrive drive{sim::SimOptions{}};
    std::string error;
    if (!drive.start(&error)) {
        std::fprintf(stderr, "simulated drive: %s\n", error.c_str());
        return 1;
    }
    const Clock::time_point simulatorStarted = Clock::now();
    app::DriveConnection connection;
    form::FormSettings settings;
    settings.pinnedPort = drive.portPath();
    app::TForm1 window(connection.link, settings, app::systemSerialPorts,
                       form::languageIdForLocale(QLocale::system().name().toStdString()));
    const Clock::time_point built = Clock::now();
    FirstPaint paint(&window);
    window.show();
    const bool shown = app::waitUntil([&] { return paint.painted(); }, 10s);
    const Clock::time_point shownAt = shown ? paint.paintedAt() : Clock::now();
    const double processAgeShown = paint.processAgeAtPaint();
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
    if (spawnKnown) {
        std::printf("window shown (first paint)    %.1f ms after the spawn\n", processAgeShown);
    } else {
        std::printf(
            "window shown (first paint)    %.1f ms after process start (kernel start time, "
            "%ld ms steps)\n",
            processAgeShown, 1000 / sysconf(_SC_CLK_TCK));
    }
    std::printf(
        "                              %.1f ms after main() began (process was %.1f ms "
        "old then)\n",
        msBetween(mainStart, shownAt), processAgeAtMain);
    // Where the time to the first paint goes, from main() on.
    std::printf(
        "  of which: application %.1f, style %.1f, simulated drive %.1f, window built %.1f, "
        "shown and painted %.1f ms\n",
        msBetween(mainStart, applicationMade), msBetween(applicationMade, styled),
        msBetween(styled, simulatorStarted), msBetween(simulatorStarted, built),
        msBetween(built, shownAt));
    if (connected) {
        std::printf("connect to the main page      %.1f ms\n", msBetween(pressed, mainShown));
    } else {
        std::printf("connect to the main page      not reached within 10 s\n");
    }
    std::printf("resident memory (VmRSS)       %ld kB shown, %ld kB connected 1 s later\n",
                rssShown, rssConnected);
    std::printf("peak resident memory (VmHWM)  %ld kB\n", peak);
    if (resultLine) printResult(shown ? processAgeShown : -1, connected ? rssConnected : -1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--bare") return runBare(argc, argv, false);
    if (mode == "--bare-text") return runBare(argc, argv, true);
    if (mode == "--window") return runWindow(argc, argv, true);
    const char* runs = std::getenv("RUNS");
    return compare("/proc/" + std::to_string(getpid()) + "/exe", runs ? std::atoi(runs) : 5);
}
