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

}  // namespace selvane::ui
