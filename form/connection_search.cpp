#include "form/connection_search.h"

namespace selvane::form {

using C = ui::Control;

void ConnectionSearch::bind(Bindings& bindings) {
    bindings.on(C::Button_enterCOM, UiEvent::Click, [this] { Button_enterCOMClick(); });
}

void ConnectionSearch::Button_enterCOMClick() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    ctx_.view.setEnabled(C::Button_enterCOM, false);
    // Enabled again however the search ends (a node id that is not a number
    // ends it with an exception); a closed window ignores it.
    struct Reenable {
        ui::View& view;
        ~Reenable() { view.setEnabled(C::Button_enterCOM, true); }
    } reenable{ctx_.view};
    search();
}

void ConnectionSearch::search() {
    // Three parities per baud rate, two baud rates: a failed search leaves
    // both selectors where it found them and a successful one shows the
    // settings that worked.
    for (int b = 0; b < 2; ++b) {
        for (int p = 0; p < 3; ++p) {
            ctx_.view.processEvents();
            if (ctx_.closed()) return;
            if (connection_.connect() != ConnectResult::opened) return;
            if (connection_.validateNodeId() != NodeIdResult::valid) return;
            const int32_t found = identification_.reconnectDrive();
            if (ctx_.closed()) return;
            if (found == 0) {
                navigation_.goToPage(page::main);
                return;
            }
            ctx_.view.setItemIndex(C::ComboEdit_parityBit, (chosenParityIndex(ctx_.view) + 1) % 3);
        }
        ctx_.view.setItemIndex(C::ComboEdit_baudRate, 1 - chosenBaudIndex(ctx_.view));
    }
    ctx_.view.setVisible(C::Label_connectionError, true);
    connection_.setConnectFailed(true);
    ctx_.view.setVisible(C::Button_Fw, true);
}

}  // namespace selvane::form
