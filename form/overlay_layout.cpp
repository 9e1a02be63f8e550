#include "form/overlay_layout.h"

#include <algorithm>

namespace selvane::form {
namespace {

using C = ui::Control;
using ui::Rect;

// The growing part of a page (the plot, the list) at the page's size, and
// every control of the page under it moved down by as much as it grew.
void fill(ui::View& view, C page, C growing, int pageWidth, int pageHeight) {
    const Rect design = ui::controlInfo(growing).design;
    const Rect designPage = ui::controlInfo(page).design;
    const int grow = std::max(0, pageHeight - designPage.height);
    view.setGeometry(growing, {design.x, design.y, std::max(design.width, pageWidth - 2 * design.x),
                               design.height + grow});
    for (int i = 0; i < ui::controlCount; ++i) {
        const auto c = static_cast<C>(i);
        const ui::ControlInfo& info = ui::controlInfo(c);
        if (info.parent != page || c == growing) continue;
        Rect r = info.design;
        if (r.y > design.y) r.y += grow;
        view.setGeometry(c, r);
    }
}

}  // namespace

void layoutOverlayPages(ui::View& view, const LayoutMetrics& m) {
    for (C page : {C::Panel_plot, C::Panel_traffic})
        view.setGeometry(page, {0, m.pageTop, m.layoutWidth, m.pageHeight});
    fill(view, C::Panel_plot, C::Panel_plotArea, m.layoutWidth, m.pageHeight);
    fill(view, C::Panel_traffic, C::Text_traffic, m.layoutWidth, m.pageHeight);
    // The drives found on a line: a box over the whole connection page. Its
    // top row stays at the top left, its buttons keep their distance from the
    // right edge, the progress lines are as wide as the list.
    view.setGeometry(C::Panel_findDrives, {0, 0, m.layoutWidth, m.pageHeight});
    fill(view, C::Panel_findDrives, C::List_findDrives, m.layoutWidth, m.pageHeight);
    const int designWidth = ui::controlInfo(C::Panel_findDrives).design.width;
    for (C button : {C::Button_findStart, C::Button_findCancel, C::Button_findClose}) {
        Rect r = view.geometry(button);
        r.x = ui::controlInfo(button).design.x + std::max(0, m.layoutWidth - designWidth);
        view.setGeometry(button, r);
    }
    for (C line : {C::ProgressBar_find, C::Label_findProgress}) {
        Rect r = ui::controlInfo(line).design;
        r.width = std::max(r.width, m.layoutWidth - 2 * r.x);
        view.setGeometry(line, r);
    }

    // PLOT beside EMERGENCY.
    const auto beside = [&view, &m](C button, C neighbour, int gap) {
        const Rect n = view.geometry(neighbour);
        Rect r = view.geometry(button);
        r.x = std::min(n.x + n.width + gap, m.layoutWidth - m.margin - r.width);
        r.y = n.y;
        view.setGeometry(button, r);
    };
    beside(C::Button_plot, C::Button_emergency, 18);
    // TRAFFIC under the details page's status column, level with its alarm
    // reset.
    Rect traffic = view.geometry(C::Button_traffic);
    traffic.x = view.geometry(C::Circle28).x;
    traffic.y = view.geometry(C::Button_reset1).y;
    view.setGeometry(C::Button_traffic, traffic);
}

}  // namespace selvane::form
