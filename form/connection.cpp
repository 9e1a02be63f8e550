#include <algorithm>
#include <cctype>

#include "common/strict_int.h"
#include "form/main_form.h"
#include "serial/open_line.h"

namespace selvane::ui {
namespace {

using C = Control;

constexpr const char* selectCom = "SELECT COM";
constexpr const char* noComAvailable = "NO COM AVAILABLE!";

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

// The selectors' index, or the start item when the user typed something that
// is not one of the items.
int baudIndex(const View& view) {
    const int i = view.itemIndex(C::ComboEdit_baudRate);
    return i == 0 || i == 1 ? i : 0;
}

int parityIndexOf(const View& view) {
    const int i = view.itemIndex(C::ComboEdit_parityBit);
    return i >= 0 && i <= 2 ? i : 2;
}

}  // namespace

std::vector<std::string> MainForm::enumeratePorts() {
    connection.portList = ports_ ? ports_() : std::vector<std::string>{};
    auto& list = connection.portList;
    std::stable_sort(list.begin(), list.end(), lessIgnoringCase);
    if (!settings.pinnedPort.empty()) {
        list.erase(std::remove(list.begin(), list.end(), settings.pinnedPort), list.end());
        list.insert(list.begin(), settings.pinnedPort);
    }
    return list;
}

void MainForm::refreshComList() {
    disconnect();
    const std::vector<std::string> list = enumeratePorts();
    if (!list.empty())
        view.setItems(C::ComboEdit_COMPorts, list);
    else
        view.setItems(C::ComboEdit_COMPorts, {noComAvailable});
}

void MainForm::fillComList() {
    view.setItems(C::ComboEdit_COMPorts, {selectCom});
    refreshComList();
    view.setItemIndex(C::ComboEdit_COMPorts, 0);
    view.setItemIndex(C::ComboEdit_baudRate, 0);
    view.setItemIndex(C::ComboEdit_parityBit, 2);
}

void MainForm::ComboEdit_COMPortsMouseMove() { refreshComList(); }

void MainForm::disconnect() {
    view.setTimerEnabled(TimerId::Timer1, false);
    view.setTimerEnabled(TimerId::Timer2, false);
    serial::SerialLink& s = link.serial();
    if (s.isOpen(serial::SerialLink::activePort)) s.closePort(serial::SerialLink::activePort);
}

int32_t MainForm::connect() {
    for (Control c :
         {C::Label_comError, C::Label_noSelectError, C::Label_idError, C::Label_connectionError})
        view.setVisible(c, false);
    connection.connectFailed = 0;
    disconnect();
    link.serial().active().name.clear();
    const std::string chosen = view.text(C::ComboEdit_COMPorts);
    if (chosen == selectCom) {
        view.setVisible(C::Label_noSelectError, true);
        return 1;
    }
    connection.parityIndex = parityIndexOf(view);
    const uint32_t baud = connection.baudRates[static_cast<std::size_t>(baudIndex(view))];
    if (serial::openWithLine(link.serial(), chosen, baud,
                             static_cast<serial::Parity>(connection.parityIndex)) != 0) {
        view.setVisible(C::Label_comError, true);
        return 2;
    }
    return 0;
}

int32_t MainForm::validateNodeId() {
    // Not a number: the conversion error reaches the user through the
    // standard error display.
    const int32_t id = parseInt(view.text(C::Edit_nodeID));
    if (id >= 1 && id <= 247) {
        link.nodeId = static_cast<uint8_t>(id);
        return 0;
    }
    link.nodeId = 1;
    view.setText(C::Edit_nodeID, "1");
    view.setVisible(C::Label_idError, true);
    return 1;
}

void MainForm::Button_enterCOMClick() {
    // The search lets the interface process its events between attempts; a
    // second press meanwhile would start a search inside the search.
    if (connection.searchRunning) return;
    connection.searchRunning = true;
    view.setEnabled(C::Button_enterCOM, false);
    struct EndOfSearch {
        MainForm& form;
        ~EndOfSearch() {
            form.connection.searchRunning = false;
            form.view.setEnabled(C::Button_enterCOM, true);
        }
    } endOfSearch{*this};
    searchDrive();
}

void MainForm::searchDrive() {
    // Tries every baud rate and parity in turn: three parities per baud rate,
    // two baud rates, so a failed search leaves both selectors where it found
    // them and a successful one shows the settings that worked.
    for (int b = 0; b < 2; ++b) {
        for (int p = 0; p < 3; ++p) {
            view.processEvents();
            if (connect() != 0) return;
            if (validateNodeId() != 0) return;
            if (reconnectDrive() == 0) {
                pages.currentPage = showPage(page::main);
                return;
            }
            view.setItemIndex(C::ComboEdit_parityBit, (parityIndexOf(view) + 1) % 3);
        }
        view.setItemIndex(C::ComboEdit_baudRate, 1 - baudIndex(view));
    }
    view.setVisible(C::Label_connectionError, true);
    connection.connectFailed = 1;
    view.setVisible(C::Button_Fw, true);
}

}  // namespace selvane::ui
