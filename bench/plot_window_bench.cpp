// The live plot, the recording and the traffic log in the real window (TForm1,
// offscreen) against the simulated drive at 19200 baud with line timing:
//  - the Timer1 period with all three off (plot page closed, no recording,
//    no traffic observer on the link) and with all three on (plot page
//    shown at a 10-minute window, a recording to a file, the traffic log),
//    alternated in rounds within one run; the ratio of the means;
//  - the interface thread's CPU per second of polling with the plot shown
//    at a 10-minute window against the plot hidden;
//  - the traffic log's cost per transaction: the observer's own time for one
//    record, against the time of a one-register read on the line, and the
//    mean time of such reads with and without the log, alternated.
// Prints figures and asserts nothing. Run with QT_QPA_PLATFORM=offscreen
// when there is no display.
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/style.h"
#include "app/tform1.h"
#include "bench/window_bench.h"
#include "drive/traffic_log.h"
#include "form/main_form.h"
#include "sim/simulated_drive.h"

namespace {

using selvane::bench::Clock;
using selvane::bench::msBetween;
using selvane::bench::runFor;
using selvane::bench::threadCpuMs;
using namespace std::chrono_literals;
using selvane::ui::Control;

struct Phase {
    double periodSum = 0;
    int periods = 0;
    double cpuMs = 0;
    double wallMs = 0;
    double meanPeriod() const { return periods > 0 ? periodSum / periods : 0; }
    double cpuPercent() const { return wallMs > 0 ? 100.0 * cpuMs / wallMs : 0; }
};

// Polls for the given time and adds the Timer1 periods and the interface
// thread's CPU to the phase.
void measure(selvane::app::TForm1& window, Phase& phase, std::chrono::milliseconds time) {
    std::vector<Clock::time_point> ticks;
    const QMetaObject::Connection c =
        QObject::connect(window.view().timer(selvane::ui::TimerId::Timer1), &QTimer::timeout,
                         &window, [&] { ticks.push_back(Clock::now()); });
    const auto wall = Clock::now();
    const double cpu = threadCpuMs();
    runFor(time);
    phase.cpuMs += threadCpuMs() - cpu;
    phase.wallMs += msBetween(wall, Clock::now());
    QObject::disconnect(c);
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        phase.periodSum += msBetween(ticks[i - 1], ticks[i]);
        ++phase.periods;
    }
}

}  // namespace

int main(int argc, char** argv) {
    selvane::bench::prepareOffscreen();
    QApplication app(argc, argv);
    selvane::app::style::apply(app);

    constexpr uint32_t baud = 19200;
    selvane::sim::SimOptions options;
    options.baud = baud;
    options.lineDelay = true;
    selvane::sim::SimulatedDrive drive(options);
    std::string error;
    if (!drive.start(&error)) {
        std::printf("the simulator did not start: %s\n", error.c_str());
        return 1;
    }
    selvane::bench::BenchWindow connected(drive.portPath());
    selvane::app::TForm1& window = connected.window;
    selvane::app::DriveConnection& connection = connected.connection;
    if (!connected.connect(baud)) {
        std::printf("the drive was not found\n");
        return 1;
    }
    selvane::form::MainForm& form = window.form();
    selvane::drive::TrafficLog& log = form.trafficLog();
    const std::string recording = (QDir::tempPath() + "/selvane-plot-bench.csv").toStdString();
    runFor(500ms);

    // Plot shown at ten minutes, recording and traffic log on; or all off.
    const auto allOn = [&](bool on) {
        if (on) {
            connection.link.traffic.store(&log);
            window.run([&] { form.plotPage().Button_plotClick(); });
            form.livePlot().view().setWindowMs(600'000);
            (void)form.plotPage().startRecording(recording);
        } else {
            connection.link.traffic.store(nullptr);
            form.plotPage().stopRecording();
            window.run([&] { form.plotPage().Button_plotCloseClick(); });
        }
    };
    Phase off;
    Phase on;
    // Only the plot, shown or hidden (recording and log off): the drawing's
    // share of the interface thread.
    Phase plotShown;
    Phase plotHidden;
    constexpr int rounds = 4;
    for (int r = 0; r < rounds; ++r) {
        allOn(false);
        runFor(200ms);
        measure(window, off, 4s);
        allOn(true);
        runFor(200ms);
        measure(window, on, 4s);
    }
    allOn(false);
    for (int r = 0; r < rounds; ++r) {
        window.run([&] { form.plotPage().Button_plotClick(); });
        form.livePlot().view().setWindowMs(600'000);
        runFor(200ms);
        measure(window, plotShown, 4s);
        window.run([&] { form.plotPage().Button_plotCloseClick(); });
        runFor(200ms);
        measure(window, plotHidden, 4s);
    }
    std::printf("plot, recording and traffic log in the window, %u baud with line timing\n", baud);
    std::printf(
        "  Timer1 period, all off: %.2f ms over %d ticks; all on: %.2f ms over %d ticks;"
        " ratio %.4f (goal <= 1.01)\n",
        off.meanPeriod(), off.periods, on.meanPeriod(), on.periods,
        off.meanPeriod() > 0 ? on.meanPeriod() / off.meanPeriod() : 0);
    std::printf("  samples kept: position %zu; markers %zu; traffic entries %zu\n",
                form.livePlot().series().ring(selvane::plot::Channel::Position).size(),
                form.livePlot().series().markers().size(), log.size());
    std::printf(
        "  interface thread CPU, plot shown at 10 min: %.2f %% of one core; hidden: %.2f %%;"
        " the plot's share %.2f %% (goal < 3 %%)\n",
        plotShown.cpuPercent(), plotHidden.cpuPercent(),
        plotShown.cpuPercent() - plotHidden.cpuPercent());

    // The traffic log's own time for one record: a read's request and reply.
    selvane::drive::TrafficLog bench([] { return 1; });
    selvane::modbus::TransactionTrace trace;
    trace.at = std::chrono::system_clock::now();
    trace.request = {0x01, 0x04, 0x00, 0x01, 0x00, 0x01, 0x60, 0x0A};
    trace.reply = {0x01, 0x04, 0x02, 0x00, 0x41, 0x78, 0xE0};
    constexpr int records = 200'000;
    const auto t0 = Clock::now();
    for (int i = 0; i < records; ++i) bench.transaction(trace);
    const double perRecordUs = msBetween(t0, Clock::now()) * 1000.0 / records;

    // Reads on the line with and without the log, alternated in blocks.
    window.run([&] { form.navigation().Button_setupClick(); });  // Timer1 off there
    runFor(1s);
    double withLog = 0;
    double withoutLog = 0;
    int n = 0;
    for (int block = 0; block < 10; ++block) {
        for (bool logged : {false, true}) {
            connection.link.traffic.store(logged ? &log : nullptr);
            const auto s = Clock::now();
            for (int i = 0; i < 20; ++i) {
                int32_t value = 0;
                (void)connection.link.read(selvane::drive::Reg::statusWord, value);
            }
            (logged ? withLog : withoutLog) += msBetween(s, Clock::now()) / 20;
        }
        ++n;
    }
    withLog /= n;
    withoutLog /= n;
    connection.link.traffic.store(&log);
    std::printf("  traffic log: %.2f us a record against a %.2f ms read = %.3f %% (goal < 2 %%)\n",
                perRecordUs, withoutLog, 100.0 * perRecordUs / 1000.0 / withoutLog);
    std::printf(
        "  one-register reads on the line: %.3f ms without the log, %.3f ms with it,"
        " ratio %.4f\n",
        withoutLog, withLog, withoutLog > 0 ? withLog / withoutLog : 0);
    QFile::remove(QString::fromStdString(recording));
    window.close();
    return 0;
}
