#pragma once
// The order in which a person reads controls laid out on a page: line by
// line from the top, each line from left to right. Controls share a line when
// one's vertical middle lies within the height of the line's first control
// (a label beside a taller button, a switch beside its caption).
#include <cstddef>
#include <vector>

#include "ui/control.h"

namespace selvane::ui {

// The indices of the rectangles (in one coordinate system) in reading order.
std::vector<std::size_t> readingOrder(const std::vector<Rect>& rects);

}  // namespace selvane::ui
