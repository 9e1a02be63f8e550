#include "app/program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QSerialPortInfo>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

#include "app/options.h"
#include "app/settings_store.h"
#include "app/style.h"
#include "app/tform1.h"
#include "form/main_form.h"
#include "sim/simulated_drive.h"

namespace selvane::app {

std::vector<serial::PortInfo> systemSerialPorts() {
    std::vector<serial::PortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.push_back({info.portName().toStdString(), info.systemLocation().toStdString(),
                         info.description().toStdString(), info.serialNumber().toStdString()});
    return serial::withStableNames(ports, serial::listDeviceLinks());
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= limit.count()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void settle(std::chrono::milliseconds time) {
    waitUntil([] { return false; }, time);
}

int renderPages(TForm1& window, const QString& dir) {
    using form::MainForm;
    using namespace std::chrono_literals;
    if (!QDir().mkpath(dir)) {
        std::cerr << "cannot create " << dir.toStdString() << "\n";
        return 1;
    }
    struct Step {
        int page;
        const char* name;
        std::function<void(MainForm&)> handler;  // empty: the page shown at start
    };
    // An order in which every handler leads to a new page.
    const Step steps[] = {
        {form::page::connection, "connection", nullptr},
        {form::page::main, "main",
         [](MainForm& f) { f.connectionSearch().Button_enterCOMClick(); }},
        {form::page::setup, "setup", [](MainForm& f) { f.navigation().Button_setupClick(); }},
        {form::page::advancedSetup, "advanced",
         [](MainForm& f) { f.navigation().Button_advancedClick(); }},
        {form::page::extendedSetup, "extended",
         [](MainForm& f) { f.navigation().Button_extendedClick(); }},
        {form::page::details, "details", [](MainForm& f) { f.navigation().Button_detailsClick(); }},
        {form::page::schedule, "schedule",
         [](MainForm& f) { f.navigation().Button_scheduleClick(); }},
        {form::page::firmware, "firmware", [](MainForm& f) { f.navigation().Button_FwClick(); }},
    };
    window.show();
    settle(200ms);
    int result = 0;
    for (const Step& step : steps) {
        if (step.handler) window.run([&] { step.handler(window.form()); });
        const ui::Control panel = form::pagePanel(step.page);
        if (!waitUntil([&] { return window.view().visible(panel); }, 5s)) {
            std::cerr << "page " << step.page << " (" << step.name << ") was not shown\n";
            result = 1;
            continue;
        }
        settle(400ms);  // the polling fills the live values meanwhile
        const QString file = QDir(dir).filePath(
            QStringLiteral("page-%1-%2.png").arg(step.page).arg(QString::fromLatin1(step.name)));
        if (!window.grab().save(file)) {
            std::cerr << "cannot write " << file.toStdString() << "\n";
            result = 1;
            continue;
        }
        std::cout << file.toStdString() << "\n";
    }
    return result;
}

namespace {

// Prints the help asked for; false when none was.
bool printHelp(AppParse parsed, const std::string& program) {
    if (parsed == AppParse::Help) std::cout << appUsage(program);
    if (parsed == AppParse::SimulatorHelp) std::cout << sim::simUsage(program + " --simulate");
    return parsed == AppParse::Help || parsed == AppParse::SimulatorHelp;
}

// While the toolkit starts: a window system that cannot be reached (no
// display server behind DISPLAY, one not yet ready, a missing platform
// plugin) is a fatal message of the toolkit, which would abort the process
// before any window. It ends the program with a message and status 1
// instead. Other messages are printed as the toolkit prints them.
void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    std::cerr << qFormatLogMessage(type, context, message).toLocal8Bit().constData() << std::endl;
    if (type != QtFatalMsg) return;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::cerr << "selvane-setup: the window system could not be reached (DISPLAY="
              << (display ? display : "") << ", WAYLAND_DISPLAY=" << (wayland ? wayland : "")
              << "). Start the program from a desktop session, or render the pages without a "
                 "display: selvane-setup --screenshots DIR"
              << std::endl;
    std::_Exit(1);
}

void showFatal(const std::string& message) {
    QMessageBox::critical(nullptr, QStringLiteral("Selvane Setup"),
                          QString::fromStdString(message));
}

}  // namespace

int runProgram(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "selvane-setup";
    // Help needs no display: answered before Qt starts.
    if (printHelp(helpRequested(argc, argv), program)) return 0;

    const QtMessageHandler toolkitMessages = qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);  // takes Qt's own options out of argv
    qInstallMessageHandler(toolkitMessages);
    // The desktop matches the window to its menu entry (name and icon) by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("selvane-setup"));
    AppOptions options;
    std::string error;
    const AppParse parsed = parseAppArguments(argc, argv, std::getenv("SELVANE_WEB_SITE"), options,
                                              &error, std::getenv(firmware::bootCodeVariable));
    if (parsed == AppParse::Error) {
        std::cerr << program << ": " << error << "\n\n" << appUsage(program);
        return 2;
    }
    if (printHelp(parsed, program)) return 0;
    style::apply(app);

    // The drive and the serial stack outlive the window, which closes the port.
    std::unique_ptr<sim::SimulatedDrive> simulated;
    if (options.simulate || !options.screenshotDir.empty()) {
        simulated = std::make_unique<sim::SimulatedDrive>(options.simOptions);
        if (!simulated->start(&error)) {
            std::cerr << program << ": simulated drive: " << error << "\n";
            return 1;
        }
    }
    DriveConnection connection;
    form::FormSettings settings;
    if (!options.webSite.empty()) settings.webSiteAddress = options.webSite;
    settings.bootCode = options.bootCode;
    if (simulated) settings.pinnedPort = simulated->portPath();
    // The pages rendered for the screenshots start as a fresh installation.
    if (options.screenshotDir.empty()) settings.lineMemory = std::make_shared<SettingsLineMemory>();

    try {
        TForm1 window(connection.link, settings, systemSerialPorts,
                      form::languageIdForLocale(QLocale::system().name().toStdString()));
        if (!options.screenshotDir.empty())
            return renderPages(window, QString::fromStdString(options.screenshotDir));
        window.show();
        QApplication::exec();
    } catch (const std::exception& e) {
        showFatal(e.what());
        return 1;
    } catch (...) {
        showFatal("");
        return 1;
    }
    return 0;
}

}  // namespace selvane::app
