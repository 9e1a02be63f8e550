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

// The order in which Tab moves the focus over controls (each with its
// rectangle): reading order, except that a button that acts on fields comes
// after the last of them, wherever it stands (the connect button, drawn
// beside the parity, comes after the node id it uses).
std::vector<std::size_t> focusOrder(const std::vector<Control>& controls,
                                    const std::vector<Rect>& rects);

}  // namespace selvane::ui
