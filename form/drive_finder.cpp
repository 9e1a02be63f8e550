#include "form/drive_finder.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "common/strict_int.h"
#include "drive/identity.h"
#include "form/link_texts.h"
#include "net/network_address.h"
#include "serial/open_line.h"

namespace selvane::form {
namespace {

using C = ui::Control;
using i18n::inLanguage;

bool italian(i18n::Language language) { return language == i18n::Language::Italian; }

std::string lineWords(i18n::Language language, bool network, uint32_t baudRate, int parityIndex) {
    if (network) return inLanguage(language, "through the gateway", "attraverso il gateway");
    return std::to_string(baudRate) + " baud, " + parityName(parityIndex);
}

}  // namespace

std::string foundDriveText(i18n::Language language, const FoundDrive& d) {
    std::string text = (italian(language) ? "nodo " : "node ") + std::to_string(d.node) + " — " +
                       lineWords(language, d.network, d.baudRate, d.parityIndex) + " — ";
    if (d.identified) return text + d.model + ", software " + d.version;
    if (d.presence == drive::Presence::Doubtful)
        return text + inLanguage(language, "doubtful: ", "dubbio: ") + d.detail;
    return text + inLanguage(language, "present, ", "presente, ") + d.detail;
}

std::string scanProgressText(i18n::Language language, const ScanProgress& p) {
    std::string text;
    if (p.lines > 1)
        text = lineWords(language, p.network, p.baudRate, p.parityIndex) + " (" +
               std::to_string(p.line) + (italian(language) ? " di " : " of ") +
               std::to_string(p.lines) + "): ";
    else if (p.network)
        text = lineWords(language, true, 0, 0) + ": ";
    else
        text = lineWords(language, false, p.baudRate, p.parityIndex) + ": ";
    if (italian(language))
        return text + "nodo " + std::to_string(p.node) + " (" + std::to_string(p.done + 1) +
               " di " + std::to_string(p.total) + "), " + std::to_string(p.found) + " trovati";
    return text + "node " + std::to_string(p.node) + " (" + std::to_string(p.done + 1) + " of " +
           std::to_string(p.total) + "), " + std::to_string(p.found) + " found";
}

void DriveFinder::bind(Bindings& b) {
    b.on(C::Button_findDrives, UiEvent::Click, [this] { Button_findDrivesClick(); });
    b.on(C::Button_findStart, UiEvent::Click, [this] { Button_findStartClick(); });
    b.on(C::Button_findCancel, UiEvent::Click, [this] { Button_findCancelClick(); });
    b.on(C::Button_findUse, UiEvent::Click, [this] { Button_findUseClick(); });
    // A row activated (double click, Enter) is chosen as with the button.
    b.on(C::List_findDrives, UiEvent::Click, [this] { Button_findUseClick(); });
    b.on(C::Button_findClose, UiEvent::Click, [this] { Button_findCloseClick(); });
}

void DriveFinder::say(const std::string& text) { ctx_.view.setText(C::Label_findProgress, text); }

void DriveFinder::showList() {
    std::vector<std::string> rows;
    rows.reserve(found_.size());
    for (const FoundDrive& d : found_) rows.push_back(foundDriveText(language(), d));
    ctx_.view.setItems(C::List_findDrives, rows);
}

void DriveFinder::languageChanged() {
    // Also while the box is closed: it shows its rows again when reopened.
    if (!ctx_.closed()) showList();
}

void DriveFinder::Button_findDrivesClick() {
    if (ctx_.closed() || shown_ || ctx_.operation.held()) return;
    connection_.listPendingPorts();
    shown_ = true;
    ctx_.view.setEnabled(C::Button_findCancel, false);
    ctx_.view.setEnabled(C::Button_findStart, true);
    // Through a gateway the line's speed and parity are set on the gateway.
    const bool network = net::isNetworkName(ctx_.view.text(C::ComboEdit_COMPorts));
    ctx_.view.setEnabled(C::Switch_findAllLines, !network);
    say(network ? inLanguage(language(),
                             "Through a gateway the speed and parity are the gateway's: the "
                             "nodes are asked once, by unit id.",
                             "Attraverso un gateway velocità e parità sono quelle del gateway: "
                             "i nodi si chiedono una volta, per unit id.")
                : inLanguage(language(),
                             "Each node of the range is asked for its identification; about "
                             "40 s for 247 nodes at one speed and parity.",
                             "A ogni nodo dell'intervallo si chiede l'identificazione; circa "
                             "40 s per 247 nodi a una velocità e parità."));
    coverConnectionPage(true);
    ctx_.view.setVisible(C::Panel_findDrives, true);
}

void DriveFinder::coverConnectionPage(bool covered) {
    for (C c : {C::ComboEdit_COMPorts, C::ComboEdit_baudRate, C::ComboEdit_parityBit,
                C::Edit_nodeID, C::Button_enterCOM, C::Button_findDrives})
        ctx_.view.setEnabled(c, !covered);
}

void DriveFinder::Button_findCancelClick() {
    if (scanning_) cancel_ = true;
}

void DriveFinder::Button_findCloseClick() {
    if (ctx_.closed()) return;
    closeBox();
}

void DriveFinder::closeBox() {
    // A scan under way ends after the node being asked.
    cancel_ = scanning_;
    ctx_.view.setVisible(C::Panel_findDrives, false);
    // Every page change closes the box: the controls are given back only
    // when it was open (CONNECT stays disabled while a search runs).
    if (std::exchange(shown_, false)) coverConnectionPage(false);
}

void DriveFinder::Button_findUseClick() {
    if (ctx_.closed() || scanning_) return;
    const int i = ctx_.view.itemIndex(C::List_findDrives);
    if (i < 0 || i >= static_cast<int>(found_.size())) return;
    const FoundDrive& d = found_[static_cast<std::size_t>(i)];
    ctx_.view.setText(C::Edit_nodeID, std::to_string(d.node));
    if (!d.network) {
        ctx_.view.setItemIndex(C::ComboEdit_baudRate, d.baudRate == 19200 ? 1 : 0);
        ctx_.view.setItemIndex(C::ComboEdit_parityBit, d.parityIndex);
    }
    closeBox();
}

std::vector<DriveFinder::Line> DriveFinder::lines(bool network) const {
    const Line chosen{Connection::baudRates[static_cast<std::size_t>(chosenBaudIndex(ctx_.view))],
                      chosenParityIndex(ctx_.view)};
    if (network || !ctx_.view.checked(C::Switch_findAllLines)) return {chosen};
    // The page's line first, then the others in the connect search's order:
    // the parity steps, then the other speed.
    std::vector<Line> all;
    int baud = chosenBaudIndex(ctx_.view);
    for (int b = 0; b < 2; ++b, baud = 1 - baud)
        for (int p = 0, parity = chosen.parityIndex; p < 3; ++p, parity = (parity + 1) % 3)
            all.push_back({Connection::baudRates[static_cast<std::size_t>(baud)], parity});
    return all;
}

void DriveFinder::Button_findStartClick() {
    if (!shown_ || scanning_) return;
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    if (ctx_.scheduleRunning) {
        say(inLanguage(language(), "A schedule is running: stop it first.",
                       "È in corso una sequenza: fermarla prima."));
        return;
    }
    const std::optional<int32_t> first = tryParseInt(ctx_.view.text(C::Edit_findFirst));
    const std::optional<int32_t> last = tryParseInt(ctx_.view.text(C::Edit_findLast));
    if (!first || !last || *first < 1 || *last > 247 || *first > *last) {
        say(inLanguage(language(), "The nodes are 1 to 247, the first not above the last.",
                       "I nodi vanno da 1 a 247, il primo non oltre l'ultimo."));
        return;
    }
    // Opens the chosen port at the page's line; a port that does not open
    // says why here, over the page's own labels.
    if (connection_.connect() != ConnectResult::opened) {
        say(ctx_.view.visible(C::Label_noSelectError) ? ctx_.view.text(C::Label_noSelectError)
                                                      : ctx_.view.text(C::Label_comError) + ": " +
                                                            ctx_.view.text(C::Label_connectDetail));
        return;
    }
    const std::string port = ctx_.view.text(C::ComboEdit_COMPorts);
    const bool network = net::isNetworkName(port);
    const std::vector<Line> settings = lines(network);

    found_.clear();
    showList();
    scanning_ = true;
    cancel_ = false;
    for (C c : {C::Button_findStart, C::Button_findUse, C::Edit_findFirst, C::Edit_findLast,
                C::Switch_findAllLines})
        ctx_.view.setEnabled(c, false);
    ctx_.view.setEnabled(C::Button_findCancel, true);

    ScanProgress progress;
    progress.network = network;
    progress.lines = static_cast<int>(settings.size());
    progress.total = *last - *first + 1;
    const auto began = std::chrono::steady_clock::now();
    bool whole = true;
    for (std::size_t k = 0; k < settings.size() && whole; ++k) {
        // The first setting is the one the port was opened at.
        if (k > 0 &&
            serial::openWithLine(ctx_.link.serial(), port, settings[k].baudRate,
                                 static_cast<serial::Parity>(settings[k].parityIndex)) != 0) {
            say(ctx_.view.text(C::Label_comError));
            whole = false;
            break;
        }
        progress.line = static_cast<int>(k) + 1;
        whole = scanLine(settings[k], progress, *first, *last);
    }
    scanning_ = false;
    if (ctx_.closed()) return;
    // The port is released: CONNECT opens it again at the line chosen.
    connection_.disconnect();
    ctx_.view.setEnabled(C::Button_findCancel, false);
    for (C c : {C::Button_findStart, C::Button_findUse, C::Edit_findFirst, C::Edit_findLast})
        ctx_.view.setEnabled(c, true);
    ctx_.view.setEnabled(C::Switch_findAllLines, !network);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.1f", seconds);
    const std::string count = std::to_string(found_.size());
    if (cancel_) {
        say(inLanguage(language(), "Cancelled at node ", "Annullata al nodo ") +
            std::to_string(progress.node) + ": " + count +
            inLanguage(language(), " found.", " trovati."));
    } else if (whole) {
        say(count + inLanguage(language(), " found in ", " trovati in ") + took + " s" +
            (found_.empty() ? inLanguage(language(),
                                         ". Check the cable, its termination and that the "
                                         "drives have power.",
                                         ". Controllare il cavo, la sua terminazione e che gli "
                                         "azionamenti siano alimentati.")
                            : inLanguage(language(), ": choose one and press USE THIS DRIVE.",
                                         ": sceglierne uno e premere USA QUESTO.")));
    }
    cancel_ = false;
}

bool DriveFinder::scanLine(const Line& line, ScanProgress& progress, int first, int last) {
    progress.baudRate = line.baudRate;
    progress.parityIndex = line.parityIndex;
    for (int node = first; node <= last; ++node) {
        progress.node = node;
        progress.done = node - first;
        progress.found = static_cast<int>(found_.size());
        say(scanProgressText(language(), progress));
        ctx_.view.setValue(C::ProgressBar_find, progress.done * 100 / progress.total);
        // The link is free here: CANCEL, CLOSE and a closing window are
        // taken between two nodes.
        ctx_.view.processEvents();
        if (ctx_.closed() || cancel_) return false;
        if (!ctx_.link.serial().isOpen(serial::SerialLink::activePort)) {
            say(ctx_.view.text(C::Label_comError));
            return false;
        }
        const drive::NodeFound f = drive::probeNode(ctx_.link, static_cast<uint8_t>(node));
        if (f.presence == drive::Presence::Absent) continue;
        FoundDrive d;
        d.node = f.node;
        d.baudRate = line.baudRate;
        d.parityIndex = line.parityIndex;
        d.network = progress.network;
        d.presence = f.presence;
        d.identified = f.identified;
        if (f.identified) {
            d.model = drive::modelName(f.identity.modelIndex, f.identity.brakeVariant != 0) +
                      drive::powerText(f.identity.powerIndex);
            d.version = f.identity.swVersionText;
        }
        d.detail = f.detail;
        found_.push_back(d);
        showList();
    }
    ctx_.view.setValue(C::ProgressBar_find, 100);
    return true;
}

}  // namespace selvane::form
