#pragma once
// The layout of the two pages laid over others (the live plot over the main
// page, the traffic log over the details page) and of the buttons that open
// them: each page takes its page's place, its plot or list grows with it and
// its rows of controls stay under it; each button stays beside its
// neighbour.
#include "form/window_layout.h"
#include "ui/view.h"

namespace selvane::form {

void layoutOverlayPages(ui::View& view, const LayoutMetrics& m);

}  // namespace selvane::form
