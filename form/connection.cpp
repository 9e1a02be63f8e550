#include "form/connection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "form/field_value.h"
#include "form/line_memory.h"
#include "form/link_texts.h"
#include "serial/open_line.h"

namespace selvane::form {
namespace {

using C = ui::Control;

constexpr const char* selectCom = "SELECT COM";
constexpr const char* noComAvailable = "NO COM AVAILABLE!";

bool deviceExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

}  // namespace

int chosenBaudIndex(const ui::View& view) {
    const int i = view.itemIndex(C::ComboEdit_baudRate);
    return i == 0 || i == 1 ? i : 0;
}

int chosenParityIndex(const ui::View& view) {
    const int i = view.itemIndex(C::ComboEdit_parityBit);
    return i >= 0 && i <= 2 ? i : 2;
}

void Connection::bind(Bindings& bindings) {
    bindings.on(C::ComboEdit_COMPorts, UiEvent::MouseMove,
                [this] { ComboEdit_COMPortsMouseMove(); });
}

std::vector<std::string> Connection::enumeratePorts() {
    portInfo_ = ports_.ports();
    portList_.clear();
    for (const serial::PortInfo& port : portInfo_) portList_.push_back(port.name);
    std::stable_sort(portList_.begin(), portList_.end(), lessIgnoringCase);
    const std::string& pinned = ctx_.settings.pinnedPort;
    if (!pinned.empty()) {
        portList_.erase(std::remove(portList_.begin(), portList_.end(), pinned), portList_.end());
        portList_.insert(portList_.begin(), pinned);
    }
    for (const std::string& name : offered_)
        if (std::find(portList_.begin(), portList_.end(), name) == portList_.end())
            portList_.push_back(name);
    return portList_;
}

void Connection::offerPort(const std::string& name) {
    if (std::find(offered_.begin(), offered_.end(), name) == offered_.end())
        offered_.push_back(name);
}

void Connection::refreshComList() {
    // A listing still pending lists now, and that is the refresh.
    const bool pending = listingPending_;
    listPendingPorts();
    disconnect();
    if (!pending) showPortList();
}

void Connection::showPortList() {
    const std::vector<std::string> list = enumeratePorts();
    if (!list.empty())
        ctx_.view.setItems(C::ComboEdit_COMPorts, list);
    else
        ctx_.view.setItems(C::ComboEdit_COMPorts, {noComAvailable});
    std::vector<std::string> details;
    for (const std::string& name : list) {
        const auto port = std::find_if(portInfo_.begin(), portInfo_.end(),
                                       [&](const serial::PortInfo& p) { return p.name == name; });
        details.push_back(port == portInfo_.end() ? std::string() : portDetail(*port));
    }
    ctx_.view.setItemDetails(C::ComboEdit_COMPorts, details);
}

std::string Connection::adapterDescription(const std::string& name) const {
    for (const serial::PortInfo& port : portInfo_)
        if (port.name == name) return port.description;
    return {};
}

void Connection::presetStartChoices() {
    ctx_.view.setItemIndex(C::ComboEdit_COMPorts, 0);
    ctx_.view.setItemIndex(C::ComboEdit_baudRate, 0);
    ctx_.view.setItemIndex(C::ComboEdit_parityBit, 2);
}

void Connection::fillComList() {
    ctx_.view.setItems(C::ComboEdit_COMPorts, {selectCom});
    refreshComList();
    presetStartChoices();
    if (const std::optional<SavedLine> saved = rememberedLine()) {
        offerRememberedPort(*saved);
        preselectSavedLine(ctx_.view, portList_, *saved);
    }
}

void Connection::fillComListLater() {
    // As the listing would, the port is released (the displays of a drive
    // are cleared with it).
    disconnect();
    std::vector<std::string> known;
    if (!ctx_.settings.pinnedPort.empty()) known.push_back(ctx_.settings.pinnedPort);
    ctx_.view.setItems(C::ComboEdit_COMPorts,
                       known.empty() ? std::vector<std::string>{selectCom} : known);
    presetStartChoices();
    // The remembered port waits for the listing; the rest shows at once.
    if (const std::optional<SavedLine> saved = rememberedLine())
        preselectSavedLine(ctx_.view, {}, *saved);
    startChoice_ = ctx_.view.text(C::ComboEdit_COMPorts);
    listingPending_ = true;
}

void Connection::listPendingPorts() {
    if (!listingPending_ || ctx_.closed()) return;
    listingPending_ = false;
    const bool untouched = ctx_.view.text(C::ComboEdit_COMPorts) == startChoice_;
    showPortList();
    // A port chosen or typed meanwhile stays the choice.
    if (!untouched) return;
    ctx_.view.setItemIndex(C::ComboEdit_COMPorts, 0);
    if (const std::optional<SavedLine> saved = rememberedLine()) {
        offerRememberedPort(*saved);
        // The speed, parity and node id were preselected at the start.
        preselectSavedLine(ctx_.view, portList_, SavedLine{.port = saved->port});
    }
}

std::optional<SavedLine> Connection::rememberedLine() const {
    if (!ctx_.settings.lineMemory) return std::nullopt;
    std::optional<SavedLine> saved = ctx_.settings.lineMemory->load();
    // A pinned port keeps its place as the chosen one.
    if (saved && !ctx_.settings.pinnedPort.empty()) saved->port.clear();
    return saved;
}

void Connection::offerRememberedPort(const SavedLine& saved) {
    // A port typed by hand is not in the system's listing: it is offered
    // again as long as its device is there.
    if (!saved.port.empty() &&
        std::find(portList_.begin(), portList_.end(), saved.port) == portList_.end() &&
        deviceExists(serial::devicePathFor(saved.port))) {
        offerPort(saved.port);
        showPortList();
    }
}

void Connection::ComboEdit_COMPortsMouseMove() {
    if (ctx_.closed() || ctx_.operation.held()) return;
    refreshComList();
}

void Connection::disconnect() {
    lineLost_ = false;
    ctx_.view.setTimerEnabled(ui::TimerId::Timer1, false);
    ctx_.view.setTimerEnabled(ui::TimerId::Timer2, false);
    // The record is released whatever the close reports, and so is the claim
    // on the device kept while a lost line waited to be opened again.
    (void)ctx_.link.serial().closePort(serial::SerialLink::activePort);
    disconnected_.run();
}

ConnectResult Connection::connect() {
    // A closed window opens nothing.
    if (ctx_.closed()) return ConnectResult::openFailed;
    listPendingPorts();
    for (C c : {C::Label_comError, C::Label_noSelectError, C::Label_idError,
                C::Label_connectionError, C::Label_connectDetail})
        ctx_.view.setVisible(c, false);
    connectFailed_ = false;
    const std::string chosen = ctx_.view.text(C::ComboEdit_COMPorts);
    serial::SerialLink& s = ctx_.link.serial();
    if (chosen != selectCom && s.isOpen(serial::SerialLink::activePort) &&
        s.active().name == chosen && !lineLost_) {
        // The port chosen is open already (the last attempt of a search, or
        // a search that gave up): it stays open, and ours, while its line is
        // set anew, so that no other program can take it between two
        // attempts. Everything else a disconnect does happens all the same.
        ctx_.view.setTimerEnabled(ui::TimerId::Timer1, false);
        ctx_.view.setTimerEnabled(ui::TimerId::Timer2, false);
        disconnected_.run();
    } else {
        disconnect();
        s.active().name.clear();
    }
    if (chosen == selectCom) {
        ctx_.view.setVisible(C::Label_noSelectError, true);
        return ConnectResult::noPortChosen;
    }
    const int parity = chosenParityIndex(ctx_.view);
    const uint32_t baud = baudRates[static_cast<std::size_t>(chosenBaudIndex(ctx_.view))];
    if (serial::openWithLine(ctx_.link.serial(), chosen, baud,
                             static_cast<serial::Parity>(parity)) != 0) {
        ctx_.view.setVisible(C::Label_comError, true);
        // The serial layer's reason, in the window's language.
        const serial::PortRecord& record = ctx_.link.serial().active();
        ctx_.view.setText(C::Label_connectDetail,
                          openFailureText(i18n::languageOf(ctx_.italianLanguage),
                                          serial::devicePathFor(chosen), record.openFailure));
        ctx_.view.setVisible(C::Label_connectDetail, true);
        return ConnectResult::openFailed;
    }
    // The firmware upload applies this parity again after changing the line:
    // it must be the one the port is actually set to.
    parityIndex_ = parity;
    lastLine_ = {chosen, baud, static_cast<serial::Parity>(parity)};
    return ConnectResult::opened;
}

bool Connection::recoverLostPort() {
    constexpr int port = serial::SerialLink::activePort;
    serial::SerialLink& s = ctx_.link.serial();
    const serial::LinkGuard held = ctx_.link.flags().tryAcquire();
    if (!held) return false;
    if (s.isOpen(port)) {
        if (!s.lineGone(port)) return true;
        // Keeping the dead descriptor would keep the device's name taken:
        // an adapter plugged in again would come back under another one.
        // The record is released whatever the close of a dead line reports;
        // the claim on the device stays, so that no other program takes the
        // port before it is opened again here.
        (void)s.closeLostLine(port);
        lineLost_ = true;
    }
    if (!lineLost_) return false;
    if (serial::openWithLine(s, lastLine_.name, lastLine_.baudRate, lastLine_.parity) != 0)
        return false;
    lineLost_ = false;
    return true;
}

NodeIdResult Connection::validateNodeId() {
    // Not a number: the conversion error, naming the field, reaches the user
    // through the standard error display.
    const int32_t id = parseField(ctx_.view, C::Edit_nodeID);
    if (id >= 1 && id <= 247) {
        ctx_.link.nodeId = static_cast<uint8_t>(id);
        return NodeIdResult::valid;
    }
    ctx_.link.nodeId = 1;
    ctx_.view.setText(C::Edit_nodeID, "1");
    ctx_.view.setVisible(C::Label_idError, true);
    ctx_.view.setText(C::Label_connectDetail, nodeIdText(i18n::languageOf(ctx_.italianLanguage)));
    ctx_.view.setVisible(C::Label_connectDetail, true);
    return NodeIdResult::outOfRange;
}

}  // namespace selvane::form
