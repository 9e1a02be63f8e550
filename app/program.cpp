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

#include "app/choice_dialogs.h"
#include "app/options.h"
#include "app/settings_store.h"
#include "app/simulated_line.h"
#include "app/style.h"
#include "app/tform1.h"
#include "common/file_access.h"
#include "form/main_form.h"
#include "params/backup.h"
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

namespace {
// The fields the polling fills: the position every tick, the rest in turn.
constexpr ui::Control kLiveFields[] = {ui::Control::Edit_position, ui::Control::Edit_speed,
                                       ui::Control::Edit_current, ui::Control::Edit_TempMot,
                                       ui::Control::Edit_TempElt};
// The restore dialog as it asks to confirm: a backup of the drive's setup
// with the jog speed and the counting direction changed, against the drive.
bool renderRestoreDialog(TForm1& window, const QString& dir) {
    using namespace std::chrono_literals;
    form::MainForm& f = window.form();
    window.run([&] { f.navigation().Button_setupClick(); });
    settle(300ms);
    const std::string path =
        QDir(dir).filePath(QStringLiteral("setup-backup.params")).toStdString();
    std::optional<ui::ChangeConfirmation> confirmation;
    window.run([&] {
        std::vector<std::string> outside;
        if (!f.parameterPages().saveSetup(path, outside).empty()) return;
        const SmallFileRead file = readSmallFile(path, params::backupSizeLimit);
        params::BackupRead read = params::readBackup(file.bytes);
        if (!read.backup) return;
        auto& jog = read.backup->values[static_cast<std::size_t>(params::Param::jogSpeed)];
        auto& direction =
            read.backup->selectors[static_cast<std::size_t>(params::Selector::countDir)];
        if (!jog || !direction) return;
        jog = *jog > 1 ? *jog / 2 : 1;
        direction = 1 - *direction;
        if (!replaceFileContents(path, params::writeBackup(*read.backup)).ok) return;
        const form::RestorePreview preview = f.setupFiles().prepare(path);
        if (preview.refusal.empty() && !preview.changes.empty())
            confirmation = f.setupFiles().confirmationOf(preview);
    });
    std::remove(path.c_str());
    if (!confirmation) return false;
    const std::unique_ptr<QDialog> dialog = makeChangeDialog(&window, *confirmation);
    dialog->show();
    settle(300ms);
    const QString file = QDir(dir).filePath(QStringLiteral("restore-setup.png"));
    const bool saved = dialog->grab().save(file);
    dialog->close();
    if (!saved) {
        std::cerr << "cannot write " << file.toStdString() << "\n";
        return false;
    }
    std::cout << file.toStdString() << "\n";
    return true;
}

}  // namespace

namespace {

bool savePicture(TForm1& window, const QString& dir, const QString& name) {
    const QString file = QDir(dir).filePath(name);
    if (!window.grab().save(file)) {
        std::cerr << "cannot write " << file.toStdString() << "\n";
        return false;
    }
    std::cout << file.toStdString() << "\n";
    return true;
}

// The details page with the alarm history: a following error that rose and
// was cleared by the alarm reset, then an under voltage that stands.
bool renderAlarmHistory(TForm1& window, const QString& dir, sim::SimulatedDrive& drive) {
    using namespace std::chrono_literals;
    form::MainForm& f = window.form();
    window.run([&] { f.navigation().Button_detailsClick(); });
    window.run([&] { f.alarmHistory().Button_alarmHistoryClick(); });
    const auto events = [&] { return f.alarmHistory().history().events(); };
    drive.raiseAlarms(0x0008);
    if (!waitUntil([&] { return !events().empty(); }, 5s)) return false;
    settle(1500ms);
    window.run([&] { f.motionButtons().Button_resetClick(); });
    if (!waitUntil([&] { return !events().empty() && events().back().cleared; }, 5s)) return false;
    settle(1200ms);
    drive.raiseAlarms(0x0400);
    if (!waitUntil([&] { return events().size() == 2; }, 5s)) return false;
    settle(300ms);
    if (!savePicture(window, dir, QStringLiteral("alarm-history.png"))) return false;
    window.run([&] { f.motionButtons().Button_resetClick(); });
    return waitUntil([&] { return events().back().cleared.has_value(); }, 5s);
}

// The schedule page while its two steps run, the axis on its way.
bool renderScheduleRun(TForm1& window, const QString& dir) {
    using namespace std::chrono_literals;
    using C = ui::Control;
    form::MainForm& f = window.form();
    window.run([&] { f.navigation().Button_scheduleClick(); });
    window.run([&] { f.schedulePage().Button_addScheduleClick(); });
    ui::View& view = window.view();
    view.setText(C::Edit_schedTarg1, "3000");
    view.setText(C::Edit_schedTemp1, "2");
    view.setText(C::Edit_schedTarg2, "-1500");
    view.setText(C::Edit_schedTemp2, "1");
    window.run([&] { f.schedulePage().Button_schedStartClick(); });
    const auto moving = [&] {
        return view.text(C::Label_schedInfo).find("step 1 of 2: moving") != std::string::npos;
    };
    if (!f.scheduleRunning() || !waitUntil(moving, 5s)) return false;
    settle(800ms);
    const bool saved = savePicture(window, dir, QStringLiteral("schedule-run.png"));
    window.run([&] { f.schedulePage().Button_schedStopMouseDown(); });
    return waitUntil([&] { return !f.scheduleRunning(); }, 10s) && saved;
}

}  // namespace

int renderPages(TForm1& window, const QString& dir, sim::SimulatedDrive* drive) {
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
    // The pictures are taken at the design size, whatever the screen.
    window.setFollowsScreen(false);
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
        // The polling reads the position every tick and the other live values
        // in turn: wait until each live field shown has one.
        const auto filled = [&] {
            for (const ui::Control c : kLiveFields) {
                // A field whose page was never shown is not on the screen.
                const QWidget* w = window.view().widget(c);
                if (w != nullptr && w->isVisible() && window.view().text(c).empty()) return false;
            }
            return true;
        };
        if (!waitUntil(filled, 3s))
            std::cerr << "page " << step.page << " (" << step.name
                      << "): a live value was still empty after 3 s\n";
        settle(200ms);
        const QString file = QDir(dir).filePath(
            QStringLiteral("page-%1-%2.png").arg(step.page).arg(QString::fromLatin1(step.name)));
        if (!window.grab().save(file)) {
            std::cerr << "cannot write " << file.toStdString() << "\n";
            result = 1;
            continue;
        }
        std::cout << file.toStdString() << "\n";
    }
    if (drive != nullptr && result == 0) {
        if (!renderAlarmHistory(window, dir, *drive)) {
            std::cerr << "the alarm history was not shown\n";
            result = 1;
        } else if (!renderScheduleRun(window, dir)) {
            std::cerr << "the schedule run was not shown\n";
            result = 1;
        } else if (!renderRestoreDialog(window, dir)) {
            std::cerr << "the restore dialog was not shown\n";
            result = 1;
        }
    }
    // The two pages laid over others: the plot of a jog, the traffic log.
    const auto shot = [&](const char* name, const std::function<void(MainForm&)>& open,
                          std::chrono::milliseconds wait) {
        window.run([&] { open(window.form()); });
        settle(wait);
        const QString file = QDir(dir).filePath(QString::fromLatin1(name));
        if (!window.grab().save(file)) {
            std::cerr << "cannot write " << file.toStdString() << "\n";
            result = 1;
            return;
        }
        std::cout << file.toStdString() << "\n";
    };
    window.run([&] { window.form().navigation().Button_homeClick(); });
    settle(500ms);
    window.run([&] { window.form().plotPage().Button_plotClick(); });
    window.form().livePlot().view().setWindowMs(10'000);
    window.run([&] { window.form().motionButtons().Button_jogIncMouseDown(); });
    settle(2500ms);
    window.run([&] { window.form().motionButtons().Button_jogIncMouseUp(); });
    shot(
        "page-2-plot.png", [](MainForm&) {}, 1500ms);
    window.run([&] { window.form().navigation().Button_detailsClick(); });
    settle(500ms);
    shot(
        "page-5-traffic.png", [](MainForm& f) { f.trafficPage().Button_trafficClick(); }, 800ms);
    // The drives found on the line, from the connection page (a simulator
    // started with --nodes shows several).
    window.run([&] { window.form().navigation().Button_homeClick(); });
    settle(300ms);
    window.run([&] { window.form().navigation().Button_backClick(); });
    settle(300ms);
    shot(
        "find-drives.png",
        [&window](MainForm& f) {
            f.driveFinder().Button_findDrivesClick();
            window.view().setText(ui::Control::Edit_findLast, "10");
            f.driveFinder().Button_findStartClick();
            window.view().setItemIndex(ui::Control::List_findDrives, 0);
        },
        300ms);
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
    SimulatedLine simulated;
    if (options.simulate || !options.screenshotDir.empty()) {
        if (!simulated.start(options.simOptions, &error)) {
            std::cerr << program << ": " << error << "\n";
            return 1;
        }
    }
    DriveConnection connection(options.netTimeoutMs, options.replyMarginMs);
    form::FormSettings settings;
    if (!options.webSite.empty()) settings.webSiteAddress = options.webSite;
    settings.bootCode = options.bootCode;
    if (simulated.drive() != nullptr) settings.pinnedPort = simulated.portName();
    // The pages rendered for the screenshots start as a fresh installation.
    if (options.screenshotDir.empty()) settings.lineMemory = std::make_shared<SettingsLineMemory>();

    try {
        TForm1 window(connection.link, settings, systemSerialPorts,
                      form::languageIdForLocale(QLocale::system().name().toStdString()));
        if (!options.screenshotDir.empty())
            return renderPages(window, QString::fromStdString(options.screenshotDir),
                               simulated.drive());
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
