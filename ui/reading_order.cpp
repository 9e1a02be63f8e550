#include "ui/reading_order.h"

#include <algorithm>
#include <numeric>

namespace selvane::ui {

std::vector<std::size_t> readingOrder(const std::vector<Rect>& rects) {
    std::vector<std::size_t> byTop(rects.size());
    std::iota(byTop.begin(), byTop.end(), std::size_t{0});
    // Top to bottom, ties left to right, so that every line starts with its
    // highest control.
    std::stable_sort(byTop.begin(), byTop.end(), [&](std::size_t a, std::size_t b) {
        const Rect& ra = rects[a];
        const Rect& rb = rects[b];
        return ra.y != rb.y ? ra.y < rb.y : ra.x < rb.x;
    });
    std::vector<std::size_t> order;
    order.reserve(rects.size());
    std::vector<bool> taken(rects.size(), false);
    for (std::size_t i = 0; i < byTop.size(); ++i) {
        if (taken[byTop[i]]) continue;
        const Rect& first = rects[byTop[i]];
        std::vector<std::size_t> line;
        for (std::size_t j = i; j < byTop.size(); ++j) {
            const std::size_t k = byTop[j];
            if (taken[k]) continue;
            const int middle = rects[k].y + rects[k].height / 2;
            if (middle >= first.y && middle < first.y + std::max(first.height, 1)) {
                line.push_back(k);
                taken[k] = true;
            }
        }
        std::stable_sort(line.begin(), line.end(),
                         [&](std::size_t a, std::size_t b) { return rects[a].x < rects[b].x; });
        order.insert(order.end(), line.begin(), line.end());
    }
    return order;
}

namespace {

struct FocusAfter {
    Control control;
    Control after;
};
// A button after the last field it uses.
constexpr FocusAfter kFocusAfter[] = {
    {Control::Button_enterCOM, Control::Edit_nodeID},
    // The scan uses the port, speed and parity, not the node id.
    {Control::Button_findDrives, Control::ComboEdit_parityBit},
};

}  // namespace

std::vector<std::size_t> focusOrder(const std::vector<Control>& controls,
                                    const std::vector<Rect>& rects) {
    std::vector<std::size_t> order = readingOrder(rects);
    const auto place = [&](Control c) {
        return std::find_if(order.begin(), order.end(),
                            [&](std::size_t k) { return controls[k] == c; });
    };
    for (const FocusAfter& rule : kFocusAfter) {
        auto moving = place(rule.control);
        if (moving == order.end() || place(rule.after) == order.end()) continue;
        const std::size_t k = *moving;
        order.erase(moving);
        order.insert(place(rule.after) + 1, k);
    }
    return order;
}

}  // namespace selvane::ui
