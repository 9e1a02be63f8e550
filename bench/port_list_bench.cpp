// The port choice lists the ports again at every pointer move over it. This
// prints the processor time of 100 such moves in the real window (offscreen),
// with the listing asked of the system at every move (a clock that jumps a
// second per look, as without the one-second reuse) and with the listing
// reused for a second. Prints figures and asserts nothing.
#include <time.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/program.h"
#include "app/style.h"
#include "app/tform1.h"
#include "form/main_form.h"

namespace {

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace selvane;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SELVANE_NONMODAL_ERRORS", "1");
    QApplication application(argc, argv);
    app::style::apply(application);
    constexpr int moves = 100;

    struct Run {
        const char* what;
        bool reuse;
    };
    for (const Run& run :
         {Run{"listed at every move", false}, Run{"listing reused for 1 s", true}}) {
        app::DriveConnection connection;
        form::FormSettings settings;
        auto fake = std::chrono::steady_clock::now();
        if (!run.reuse)
            settings.portListClock = [&fake] { return fake += std::chrono::seconds(1); };
        auto scans = std::make_shared<int>(0);
        app::TForm1 window(
            connection.link, settings,
            [scans] {
                ++*scans;
                return app::systemSerialPorts();
            },
            1033);
        window.show();
        QApplication::processEvents();
        const int scansBefore = *scans;
        const double start = cpuMs();
        const auto wallStart = std::chrono::steady_clock::now();
        for (int i = 0; i < moves; ++i)
            window.run([&] { window.form().connection().ComboEdit_COMPortsMouseMove(); });
        const double cpu = cpuMs() - start;
        const double wall =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart)
                .count();
        std::printf("%-24s %d moves: %7.1f ms processor, %7.1f ms wall, %3d listings, %zu ports\n",
                    run.what, moves, cpu, wall, *scans - scansBefore,
                    app::systemSerialPorts().size());
    }
    return 0;
}
