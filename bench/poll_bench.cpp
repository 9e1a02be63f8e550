// The polling of the real window (TForm1, offscreen) against the simulated
// drive on a pseudo-terminal whose every reply byte takes its time on the
// line, at 9600 and 19200 baud:
//  - the period of Timer1 as it runs, against its floor: the 50 ms interval
//    plus the four transactions of a tick (10 ms pause, request and reply on
//    the line each; a pseudo-terminal delivers the request at once, so the
//    floor with requests is a real line's and the one without is this
//    bench's);
//  - the longest time the interface thread does not process events while
//    polling (a zero-interval probe timer fires whenever the thread gets to
//    its events; the longest gap between two firings), against one
//    transaction plus 5 ms;
//  - the CPU time of the interface thread per second of polling.
// Prints figures and asserts nothing. Run with QT_QPA_PLATFORM=offscreen
// when there is no display.
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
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
using selvane::bench::lineMs;
using selvane::bench::msBetween;
using selvane::bench::percentile;
using selvane::bench::runFor;
using selvane::bench::threadCpuMs;
using namespace std::chrono_literals;
using selvane::ui::Control;

void measure(uint32_t baud) {
    selvane::sim::SimOptions options;
    options.baud = baud;
    options.lineDelay = true;
    selvane::sim::SimulatedDrive drive(options);
    std::string error;
    if (!drive.start(&error)) {
        std::printf("%u baud: the simulator did not start: %s\n", baud, error.c_str());
        return;
    }
    selvane::bench::BenchWindow connected(drive.portPath());
    selvane::app::TForm1& window = connected.window;
    if (!connected.connect(baud)) {
        std::printf("%u baud: the drive was not found\n", baud);
        return;
    }
    runFor(500ms);  // past the first ticks

    // Period and CPU, with nothing else in the event loop.
    std::vector<Clock::time_point> ticks;
    const QMetaObject::Connection recording =
        QObject::connect(window.view().timer(selvane::ui::TimerId::Timer1), &QTimer::timeout,
                         &window, [&] { ticks.push_back(Clock::now()); });
    const auto wallStart = Clock::now();
    const double cpuStart = threadCpuMs();
    const int answeredStart = drive.requestsAnswered();
    runFor(6s);
    const double cpu = threadCpuMs() - cpuStart;
    const double wall = msBetween(wallStart, Clock::now());
    const int transactions = drive.requestsAnswered() - answeredStart;
    QObject::disconnect(recording);
    std::vector<double> periods;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        periods.push_back(msBetween(ticks[i - 1], ticks[i]));
    double mean = 0;
    for (double p : periods) mean += p;
    if (!periods.empty()) mean /= static_cast<double>(periods.size());

    // A tick: the extra value, the position (two registers), status, alarm;
    // a one-register read is an 8-byte request and a 7-byte reply, the
    // position's reply 9 bytes. (One tick in eight has no extra value; the
    // simulator adds 1 ms before each reply.)
    const double replies = 3 * lineMs(7, baud) + lineMs(9, baud);
    const double requests = 4 * lineMs(8, baud);
    const double floorLine = 50 + 4 * 10 + requests + replies;
    const double floorPty = 50 + 4 * 10 + replies;

    // The longest stretch without event processing.
    const std::vector<double> gaps = eventGaps(6s);
    const double longestGap = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    // The longest single transaction of a tick: the position read.
    const double transaction = 10 + lineMs(8, baud) + lineMs(9, baud);

    std::printf("%u baud, %zu ticks in %.0f ms, %d transactions answered\n", baud, ticks.size(),
                wall, transactions);
    std::printf("  Timer1 period: mean %.1f ms, median %.1f, p95 %.1f, max %.1f\n", mean,
                percentile(periods, 0.5), percentile(periods, 0.95), percentile(periods, 1.0));
    std::printf(
        "  floor of a four-read tick: %.1f ms on a real line, %.1f ms here "
        "(requests not delayed)\n",
        floorLine, floorPty);
    std::printf(
        "  longest time without event processing: %.1f ms (p99.9 %.2f ms) against one "
        "transaction + 5 ms = %.1f ms\n",
        longestGap, percentile(gaps, 0.999), transaction + 5);
    std::printf("  interface thread CPU: %.1f ms in %.0f ms = %.2f %% of one core\n", cpu, wall,
                100.0 * cpu / wall);
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    selvane::bench::prepareOffscreen();
    QApplication app(argc, argv);
    selvane::app::style::apply(app);
    std::printf("polling of the real window, simulated drive with line delay\n");
    for (uint32_t baud : {9600U, 19200U}) measure(baud);
    return 0;
}
