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

std::optional<Control> controlByName(std::string_view name) {
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (name == kControls[i].name) return static_cast<Control>(i);
    return std::nullopt;
}

}  // namespace selvane::ui
