#include "form/main_form.h"

#include <algorithm>
#include <thread>

#include "form/forget_drive.h"
#include "form/info_text.h"
#include "form/line_memory.h"

namespace selvane::form {
MainForm::MainForm(ui::View& view, drive::DriveLink& link, FormSettings settings,
                   PortEnumerator ports)
    : ctx_(view, link, std::move(settings)),
      languages_(ctx_),
      layout_(ctx_),
      status_(ctx_),
      authority_(ctx_),
      profile_(ctx_, languages_, layout_, status_, authority_),
      identification_(ctx_, profile_),
      connection_(ctx_, std::move(ports)),
      navigation_(ctx_, connection_),
      search_(ctx_, connection_, identification_, navigation_),
      finder_(ctx_, connection_),
      hints_(ctx_),
      polling_(ctx_, connection_, identification_, status_),
      alert_(ctx_),
      motion_(ctx_, polling_, alert_),
      parameters_(ctx_, polling_, authority_, languages_),
      firmware_(ctx_, connection_, navigation_),
      schedule_(ctx_, layout_, polling_, motion_, authority_, parameters_),
      linkStatus_(ctx_, connection_, alert_),
      shortcuts_(ctx_, motion_, authority_),
      alarmHistory_(ctx_),
      feedback_(ctx_, polling_) {
    // A wait for the link on this thread processes the interface's events,
    // through the one place that refuses while the link is held.
    link.flags().setInterfaceThread(std::this_thread::get_id(),
                                    [this] { ctx_.view.processEvents(); });

    // The details page identifies the drive again each time it is shown.
    // A drive that does not answer shows in the information text (the
    // identity is left blank) and is then marked lost by the page's polling.
    navigation_.onPageLoad(page::details, [this] {
        (void)identification_.identifyDrive();
        buildInfoText(ctx_);
    });

    // The main page shows the drive's target; the parameter pages read their
    // parameters and selectors each time they are shown. A read that failed
    // shows in place (" - - - " in its field, "Connection ERROR" for a page).
    navigation_.onPageLoad(page::main,
                           [this] { (void)parameters_.readParameter(params::Param::target); });
    for (int p : {page::setup, page::advancedSetup, page::extendedSetup})
        navigation_.onPageLoad(p, [this, p] { (void)parameters_.readPageParameters(p); });

    // After every reconnect the page shown is read back (on the connection
    // and main pages the values of the target window), with who commands the
    // axis, so that a fieldbus drive's motion buttons follow its register.
    identification_.onReconnected(
        [this] { (void)parameters_.readPageParameters(navigation_.currentPage()); });

    // START confirms the target field first and moves to what the drive holds.
    motion_.setTargetEntry([this] { return parameters_.enterTarget(); });
    identification_.onReconnected([this] {
        showFreshValues();
        linkStatus_.driveFound();
    });

    // The status line follows the link: a connection ends with the port
    // released, and the line is shown again after every tick, page change
    // and language change.
    connection_.onDisconnected([this] { linkStatus_.disconnected(); });
    // Nothing of a drive stays once its port is closed on purpose.
    connection_.onDisconnected([this] {
        forgetDrive(ctx_, status_);
        alarmHistory_.clear();
    });
    // Every alarm word the drive answers goes into its history.
    polling_.onAlarmWordRead([this] { alarmHistory_.alarmWordRead(); });
    // A drive that answers has left its boot loader.
    identification_.onReconnected([this] { firmware_.driveAnswered(); });
    // What an alarm reset left standing, a preset done: said.
    motion_.onAlarmReset([this] { feedback_.alarmResetDone(); });
    motion_.onPreset([this] { feedback_.presetDone(); });
    navigation_.onPageShown([this] { feedback_.pageShown(); });
    // What the motion commands have to say (a stop not confirmed yet, a
    // command that did not reach the drive) is shown with it.
    polling_.onTickEnded([this] {
        alert_.show();
        linkStatus_.showLinkStatus();
    });
    motion_.onCommandEnded([this] { linkStatus_.showLinkStatus(); });
    navigation_.onPageShown([this] { linkStatus_.showLinkStatus(); });
    languages_.onApplied([this] {
        alert_.show();
        linkStatus_.showLinkStatus();
        schedule_.showRunEnd();
        alarmHistory_.show();
        firmware_.showBootNote();
    });
    // The connection page shows the last search's words only until it is
    // left: back on it, they are gone.
    navigation_.onPageLoad(page::connection, [this] {
        ctx_.view.setVisible(ui::Control::Label_connectDetail, false);
    });

    // The plot and the recording take every value the polling read, when it
    // read it, and a marker for every command given.
    polling_.setSampleSink([this](plot::Channel c, int32_t result, int32_t value) {
        livePlot_.sample(c, result, value);
    });
    motion_.onCommandGiven([this](const std::string& command) { livePlot_.mark(command); });
    schedule_.onRunTarget(
        [this](int32_t target) { livePlot_.mark("schedule target " + std::to_string(target)); });
    polling_.onTickEnded([this] { livePlot_.flushRecording(); });

    // The traffic log takes every transaction of the session, decoded in the
    // layout of the drive identified last.
    const auto followProfile = [this] {
        trafficProfile_.store(ctx_.identity.modelIndex < 0 ? -1 : ctx_.identity.deviceProfile);
    };
    identification_.onReconnected(followProfile);
    navigation_.onPageShown(followProfile);
    polling_.onTickEnded(followProfile);
    ctx_.link.traffic.store(&traffic_);

    // The plot and the traffic log are laid over the page they open from:
    // they follow every tick, take the language, and any page change closes
    // them.
    polling_.onTickEnded([this] {
        plotPage_.refresh();
        trafficPage_.refresh();
    });
    navigation_.onPageShown([this] {
        plotPage_.close();
        trafficPage_.close();
        finder_.closeBox();
    });
    languages_.onApplied([this] {
        plotPage_.refresh();
        trafficPage_.refresh();
        finder_.languageChanged();
    });

    languages_.bind(bindings_);
    connection_.bind(bindings_);
    search_.bind(bindings_);
    finder_.bind(bindings_);
    navigation_.bind(bindings_);
    hints_.bind(bindings_);
    status_.bind(bindings_);
    firmware_.bind(bindings_);
    polling_.bind(bindings_);
    motion_.bind(bindings_);
    authority_.bind(bindings_);
    schedule_.bind(bindings_);
    parameters_.bind(bindings_);
    setupFiles_.bind(bindings_);
    shortcuts_.bind(bindings_);
    alarmHistory_.bind(bindings_);
    plotPage_.bind(bindings_);
    trafficPage_.bind(bindings_);
}

void MainForm::showFreshValues() {
    using C = ui::Control;
    for (C field :
         {C::Edit_position, C::Edit_speed, C::Edit_current, C::Edit_TempMot, C::Edit_TempElt})
        ctx_.view.setText(field, "");
}

MainForm::~MainForm() {
    // A run still going (the window was not closed first) ends before the
    // link forgets the interface thread.
    schedule_.endForClosing();
    ctx_.link.traffic.store(nullptr);
    ctx_.link.flags().setInterfaceThread({}, nullptr);
}

}  // namespace selvane::form
