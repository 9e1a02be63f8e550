#pragma once
// The window's logic, without a toolkit. MainForm builds the parts of the
// logic (one small class per area, each with its own state and handlers),
// shares one FormContext among them, connects the steps where one part calls
// another, and collects every part's event handlers in one list of bindings
// that the real window connects its widgets to. Its own handlers are the
// window's events: create, destroy, resize.
//
// A new part of the window (polling, commands, parameters, schedule,
// firmware) is a class of its own in form/, built here with the context and
// the parts it needs, registering its handlers in bind() and its work in the
// hooks of other parts (a page's load, a reconnect, the window closing).
#include <atomic>
#include <cstdint>
#include <functional>

#include "drive/drive_link.h"
#include "drive/traffic_log.h"
#include "form/alarm_history_page.h"
#include "form/bindings.h"
#include "form/command_authority.h"
#include "form/command_feedback.h"
#include "form/connection.h"
#include "form/connection_search.h"
#include "form/device_profile.h"
#include "form/drive_finder.h"
#include "form/firmware_page.h"
#include "form/form_context.h"
#include "form/hints.h"
#include "form/identification_view.h"
#include "form/languages.h"
#include "form/link_status.h"
#include "form/live_plot.h"
#include "form/motion_alert.h"
#include "form/motion_buttons.h"
#include "form/navigation.h"
#include "form/parameter_pages.h"
#include "form/plot_page.h"
#include "form/polling.h"
#include "form/schedule_page.h"
#include "form/setup_files.h"
#include "form/shortcuts.h"
#include "form/status_display.h"
#include "form/traffic_page.h"
#include "form/window_layout.h"
#include "ui/view.h"

namespace selvane::form {

class MainForm {
public:
    // Must be built on the interface thread: a wait for the link there lets
    // the interface process its events.
    MainForm(ui::View& view, drive::DriveLink& link, FormSettings settings, PortEnumerator ports);
    ~MainForm();
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    // Start-up: the window on the connection page, the texts of the system's
    // language, the input rules of the fields, the layout and the port list
    // (with PortListing::whenShown the system's ports are listed in FormShown).
    void FormCreate(int systemLanguageId, PortListing listing = PortListing::now);
    // The window has been painted for the first time: the port listing the
    // start-up left, if any.
    void FormShown() { connection_.listPendingPorts(); }
    // Closing: stops the timers, releases a held jog (a stop, emergency or
    // jog release the drive has not confirmed is sent again for up to 2 s),
    // refuses the link to everybody from now on, ends what runs (a search
    // stops at its next step), closes the port. Afterwards nothing reaches
    // the port or the window. Idempotent.
    void FormDestroy();
    // Asked before the window closes; false keeps it open. During a firmware
    // upload the user is asked first (the upload then stops after its
    // current record).
    bool FormCloseQuery() { return firmware_.mayClose(); }
    void FormResize() { layout_.FormResize(); }
    // The window lost the focus: a jog held is released (a held level never
    // outlives the user's hand).
    void FormDeactivate() { motion_.releaseJogs(); }

    // Every control and timer event and its handler, for the window to wire.
    const Bindings& bindings() const { return bindings_; }

    Languages& languages() { return languages_; }
    DeviceProfile& deviceProfile() { return profile_; }
    DriveIdentification& identification() { return identification_; }
    Connection& connection() { return connection_; }
    ConnectionSearch& connectionSearch() { return search_; }
    DriveFinder& driveFinder() { return finder_; }
    Navigation& navigation() { return navigation_; }
    WindowLayout& layout() { return layout_; }
    Hints& hints() { return hints_; }
    StatusDisplay& statusDisplay() { return status_; }
    FirmwarePage& firmwarePage() { return firmware_; }
    Polling& polling() { return polling_; }
    MotionButtons& motionButtons() { return motion_; }
    MotionAlert& motionAlert() { return alert_; }
    CommandAuthority& commandAuthority() { return authority_; }
    SchedulePage& schedulePage() { return schedule_; }
    ParameterPages& parameterPages() { return parameters_; }
    SetupFiles& setupFiles() { return setupFiles_; }
    LinkStatus& linkStatus() { return linkStatus_; }
    AlarmHistoryPage& alarmHistory() { return alarmHistory_; }
    Shortcuts& shortcuts() { return shortcuts_; }
    // The live values as time series, the markers and the recording.
    LivePlot& livePlot() { return livePlot_; }
    // Every transaction made through the link while the window is open.
    drive::TrafficLog& trafficLog() { return traffic_; }
    PlotPage& plotPage() { return plotPage_; }
    TrafficPage& trafficPage() { return trafficPage_; }

    const drive::DeviceIdentity& identity() const { return ctx_.identity; }
    // The command flags and what of them is pending.
    const drive::MotionCommands& motionCommands() const { return ctx_.commands; }
    int32_t italianLanguage() const { return ctx_.italianLanguage; }
    const PollState& poll() const { return ctx_.poll; }
    int32_t scheduleStepCount() const { return ctx_.scheduleStepCount; }
    bool closed() const { return ctx_.closed(); }
    // Set by a running schedule: the connection page then keeps the port.
    bool scheduleRunning() const { return ctx_.scheduleRunning; }
    void setScheduleRunning(bool running) { ctx_.scheduleRunning = running; }

    // Runs whenever the logic asked to process events while this thread held
    // the link (refused: see GuardedView); tests make it a failure.
    void onEventsRefused(std::function<void()> hook) { ctx_.view.setRefusalHook(std::move(hook)); }
    int refusedEventProcessing() const { return ctx_.view.refusals(); }

private:
    void initEditFields();
    // Once a drive answers, the live fields show nothing left from the
    // attempts and the loss before (" - - - " in the position): they stay
    // empty until the polling reads each in its turn.
    void showFreshValues();

    FormContext ctx_;
    Languages languages_;
    WindowLayout layout_;
    StatusDisplay status_;
    CommandAuthority authority_;
    DeviceProfile profile_;
    DriveIdentification identification_;
    Connection connection_;
    Navigation navigation_;
    ConnectionSearch search_;
    DriveFinder finder_;
    Hints hints_;
    Polling polling_;
    MotionAlert alert_;
    MotionButtons motion_;
    ParameterPages parameters_;
    SetupFiles setupFiles_{ctx_, parameters_};
    FirmwarePage firmware_;
    SchedulePage schedule_;
    LinkStatus linkStatus_;
    Shortcuts shortcuts_;
    AlarmHistoryPage alarmHistory_;
    CommandFeedback feedback_;
    LivePlot livePlot_;
    // The layout the traffic log decodes in, kept by the interface thread
    // for whichever thread makes a transaction.
    std::atomic<int> trafficProfile_{-1};
    drive::TrafficLog traffic_{[this] { return trafficProfile_.load(); }};
    PlotPage plotPage_{ctx_, livePlot_, connection_};
    TrafficPage trafficPage_{ctx_, traffic_};
    Bindings bindings_;
};

}  // namespace selvane::form
