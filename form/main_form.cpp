#include "form/main_form.h"

#include <thread>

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
      hints_(ctx_),
      polling_(ctx_, connection_, identification_, status_),
      motion_(ctx_, polling_),
      parameters_(ctx_, polling_, authority_, languages_),
      firmware_(ctx_, connection_, navigation_),
      schedule_(ctx_, layout_, polling_, motion_, authority_, parameters_),
      linkStatus_(ctx_, connection_),
      shortcuts_(ctx_, motion_, authority_) {
    // A wait for the link on this thread processes the interface's events,
    // through the one place that refuses while the link is held.
    link.flags().setInterfaceThread(std::this_thread::get_id(),
                                    [this] { ctx_.view.processEvents(); });

    // The details page identifies the drive again each time it is shown.
    navigation_.onPageLoad(page::details, [this] {
        identification_.identifyDrive();
        buildInfoText(ctx_);
    });

    // The main page shows the drive's target; the parameter pages read their
    // parameters and selectors each time they are shown.
    navigation_.onPageLoad(page::main,
                           [this] { parameters_.readParameter(params::Param::target); });
    for (int p : {page::setup, page::advancedSetup, page::extendedSetup})
        navigation_.onPageLoad(p, [this, p] { parameters_.readPageParameters(p); });

    // After every reconnect the page shown is read back (on the connection
    // and main pages the values of the target window), with who commands the
    // axis, so that a fieldbus drive's motion buttons follow its register.
    identification_.onReconnected(
        [this] { parameters_.readPageParameters(navigation_.currentPage()); });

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
    polling_.onTickEnded([this] { linkStatus_.showLinkStatus(); });
    navigation_.onPageShown([this] { linkStatus_.showLinkStatus(); });
    languages_.onApplied([this] { linkStatus_.showLinkStatus(); });
    // The connection page shows the last search's words only until it is
    // left: back on it, they are gone.
    navigation_.onPageLoad(page::connection, [this] {
        ctx_.view.setVisible(ui::Control::Label_connectDetail, false);
    });

    languages_.bind(bindings_);
    connection_.bind(bindings_);
    search_.bind(bindings_);
    navigation_.bind(bindings_);
    hints_.bind(bindings_);
    status_.bind(bindings_);
    firmware_.bind(bindings_);
    polling_.bind(bindings_);
    motion_.bind(bindings_);
    authority_.bind(bindings_);
    schedule_.bind(bindings_);
    parameters_.bind(bindings_);
    shortcuts_.bind(bindings_);
}

void MainForm::showFreshValues() {
    using C = ui::Control;
    for (C field :
         {C::Edit_position, C::Edit_speed, C::Edit_current, C::Edit_TempMot, C::Edit_TempElt})
        ctx_.view.setText(field, "");
}

void MainForm::preselectRememberedLine() {
    if (!ctx_.settings.lineMemory) return;
    std::optional<SavedLine> saved = ctx_.settings.lineMemory->load();
    if (!saved) return;
    if (!ctx_.settings.pinnedPort.empty()) saved->port.clear();
    preselectSavedLine(ctx_.view, connection_.portList(), *saved);
}

MainForm::~MainForm() {
    // A run still going (the window was not closed first) ends before the
    // link forgets the interface thread.
    schedule_.endForClosing();
    ctx_.link.flags().setInterfaceThread({}, nullptr);
}

}  // namespace selvane::form
