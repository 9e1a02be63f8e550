#include "form/main_form.h"

#include <thread>

#include "form/info_text.h"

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
      firmware_(ctx_, connection_, navigation_),
      schedule_(ctx_, layout_, polling_, motion_, authority_) {
    // A wait for the link on this thread processes the interface's events,
    // through the one place that refuses while the link is held.
    link.flags().setInterfaceThread(std::this_thread::get_id(),
                                    [this] { ctx_.view.processEvents(); });

    // The details page identifies the drive again each time it is shown.
    navigation_.onPageLoad(page::details, [this] {
        identification_.identifyDrive();
        buildInfoText(ctx_);
    });

    // Who commands the axis is read again after every reconnect, so that a
    // fieldbus drive's motion buttons follow its register from the start.
    identification_.onReconnected([this] { authority_.readSerialControl(); });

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
}

MainForm::~MainForm() {
    // A run still going (the window was not closed first) ends before the
    // link forgets the interface thread.
    schedule_.endForClosing();
    ctx_.link.flags().setInterfaceThread({}, nullptr);
}

}  // namespace selvane::form
