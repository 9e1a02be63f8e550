#include "form/line_memory.h"

#include <algorithm>
#include <array>

namespace selvane::form {

using C = ui::Control;

void preselectSavedLine(ui::View& view, const std::vector<std::string>& portList,
                        const SavedLine& saved) {
    const auto port = std::find(portList.begin(), portList.end(), saved.port);
    if (!saved.port.empty() && port != portList.end())
        view.setItemIndex(C::ComboEdit_COMPorts, static_cast<int>(port - portList.begin()));
    // The baud-rate selector's items in order.
    constexpr std::array<uint32_t, 2> baudRates{9600, 19200};
    const auto baud = std::find(baudRates.begin(), baudRates.end(), saved.baudRate);
    if (baud != baudRates.end())
        view.setItemIndex(C::ComboEdit_baudRate, static_cast<int>(baud - baudRates.begin()));
    if (saved.parityIndex >= 0 && saved.parityIndex <= 2)
        view.setItemIndex(C::ComboEdit_parityBit, saved.parityIndex);
    if (saved.nodeId >= 1 && saved.nodeId <= 247)
        view.setText(C::Edit_nodeID, std::to_string(saved.nodeId));
}

}  // namespace selvane::form
