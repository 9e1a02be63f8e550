#pragma once
// The strict integer conversion of an edit field's text, whose error names
// the field by the caption the user reads above it (in the current
// language), so that a message box says which field holds the bad text.
#include <cstdint>
#include <string>

#include "ui/view.h"

namespace selvane::form {

// The caption of an edit field as shown now; the field's own name when it
// has no caption.
std::string fieldCaption(const ui::View& view, ui::Control field);

// The field's text as an integer; throws ConversionError naming the field.
int32_t parseField(const ui::View& view, ui::Control field);

}  // namespace selvane::form
