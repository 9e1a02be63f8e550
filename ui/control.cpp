#include "ui/control.h"

#include <array>
#include <string_view>

namespace selvane::ui {
namespace {

constexpr std::array<ControlInfo, controlCount> kControls{{
#define CONTROL(name, kind, parent, x, y, w, h, shown, text) \
    {#name, ControlKind::kind, Control::parent, {x, y, w, h}, shown != 0, text},
#include "ui/controls.def"
#undef CONTROL
}};

}  // namespace

const ControlInfo& controlInfo(Control c) { return kControls[static_cast<std::size_t>(c)]; }

std::vector<std::string> designItems(Control c) {
    std::vector<std::string> items;
    std::string_view rest = controlInfo(c).text;
    while (!rest.empty()) {
        const std::size_t bar = rest.find('|');
        items.emplace_back(rest.substr(0, bar));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return items;
}

std::optional<Control> controlByName(std::string_view name) {
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (name == kControls[i].name) return static_cast<Control>(i);
    return std::nullopt;
}

bool builtWhenShown(Control c) {
    const ControlInfo& info = controlInfo(c);
    return info.kind == ControlKind::Panel && !info.shownAtStart;
}

Control buildGroupOf(Control c) {
    while (c != Control::Form1 && !builtWhenShown(c)) c = controlInfo(c).parent;
    return c;
}

}  // namespace selvane::ui
