#pragma once
// How each control looks beyond its design properties: the glyph a round tool
// button shows, the style role the style sheet selects on, the alignment of a
// label's text (and whether it may wrap), the picture of an image. One table
// keyed by control.
#include <Qt>

#include "app/widgets.h"
#include "ui/control.h"

namespace selvane::app {

struct Presentation {
    Glyph glyph = Glyph::None;
    const char* role = "";
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    PictureWidget::Picture picture = PictureWidget::Picture::Logo;
    // A label whose text may take a second line where one is too short.
    bool wordWrap = false;
    // A one-line label that shortens its text at the end where it is too
    // narrow (the whole text in its tooltip).
    bool elide = false;
    // A text block that scrolls when its text is longer than the block.
    bool scrollable = false;
};

const Presentation& presentationOf(ui::Control c);

}  // namespace selvane::app
