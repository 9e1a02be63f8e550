#pragma once
// The live values of the main page (speed, current and the temperatures
// beside the position) as a lost drive shows them.
#include "ui/view.h"

namespace selvane::form {

// What a field shows when its value is not known: a failed read, a lost drive.
inline constexpr const char* unknownValueText = " - - - ";

// Speed, current and both temperatures show " - - - ": once the drive is
// lost, no value it gave before is shown as if it were current.
void showLiveValuesUnknown(ui::View& view);

}  // namespace selvane::form
