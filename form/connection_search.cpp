#include "form/connection_search.h"

#include "common/strict_int.h"
#include "form/line_memory.h"
#include "form/link_texts.h"
#include "net/network_address.h"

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

void ConnectionSearch::showDetail(const std::string& text) {
    ctx_.view.setText(C::Label_connectDetail, text);
    ctx_.view.setVisible(C::Label_connectDetail, true);
}

void ConnectionSearch::search() {
    // Three parities per baud rate, two baud rates: a failed search leaves
    // both selectors where it found them and a successful one shows the
    // settings that worked. The page says which line is being tried while
    // the drive is asked, and at the end what answered, or what was tried
    // and what to check.
    const auto language = [this] { return i18n::languageOf(ctx_.italianLanguage); };
    // The port chosen is one of the system's listing.
    connection_.listPendingPorts();
    const auto lineNow = [this](int attempt) {
        SearchAttempt a;
        a.port = ctx_.view.text(C::ComboEdit_COMPorts);
        a.baudRate = Connection::baudRates[static_cast<std::size_t>(chosenBaudIndex(ctx_.view))];
        a.parityIndex = chosenParityIndex(ctx_.view);
        a.node = tryParseInt(ctx_.view.text(C::Edit_nodeID)).value_or(0);
        a.attempt = attempt;
        return a;
    };
    // Through a network gateway the speed and parity of the drive's line are
    // set on the gateway: the port is tried once, as it is.
    const bool network = net::isNetworkName(ctx_.view.text(C::ComboEdit_COMPorts));
    const int bauds = network ? 1 : 2;
    const int parities = network ? 1 : 3;
    const auto attemptNow = [&](int attempt) {
        SearchAttempt a = lineNow(attempt);
        a.network = network;
        a.attempts = bauds * parities;
        return a;
    };
    int attempt = 0;
    for (int b = 0; b < bauds; ++b) {
        for (int p = 0; p < parities; ++p) {
            ++attempt;
            showDetail(searchAttemptText(language(), attemptNow(attempt)));
            ctx_.view.processEvents();
            if (ctx_.closed()) return;
            if (connection_.connect() != ConnectResult::opened) return;
            if (connection_.validateNodeId() != NodeIdResult::valid) return;
            // Opening the port cleared the page's messages.
            showDetail(searchAttemptText(language(), attemptNow(attempt)));
            const int32_t found = identification_.reconnectDrive();
            if (ctx_.closed()) return;
            if (found == 0) {
                showDetail(searchFoundText(language(), attemptNow(attempt)));
                remember();
                navigation_.goToPage(page::main);
                return;
            }
            if (!network)
                ctx_.view.setItemIndex(C::ComboEdit_parityBit,
                                       (chosenParityIndex(ctx_.view) + 1) % 3);
        }
        if (!network) ctx_.view.setItemIndex(C::ComboEdit_baudRate, 1 - chosenBaudIndex(ctx_.view));
    }
    ctx_.view.setVisible(C::Label_connectionError, true);
    showDetail(
        searchFailedText(language(), ctx_.view.text(C::ComboEdit_COMPorts), ctx_.link.nodeId));
    connection_.setConnectFailed(true);
    ctx_.view.setVisible(C::Button_Fw, true);
}

void ConnectionSearch::remember() {
    const std::shared_ptr<LineMemory>& memory = ctx_.settings.lineMemory;
    if (!memory) return;
    // A port typed by hand stays offered in the choice.
    connection_.offerPort(ctx_.view.text(C::ComboEdit_COMPorts));
    memory->save({ctx_.view.text(C::ComboEdit_COMPorts),
                  Connection::baudRates[static_cast<std::size_t>(chosenBaudIndex(ctx_.view))],
                  chosenParityIndex(ctx_.view), ctx_.link.nodeId});
}

}  // namespace selvane::form
