#pragma once
// How the drive's status word, alarm word and rejected-parameter mask are
// shown: round indicators painted red, green or white beside fixed labels (a
// compact set in the main page's status box, a complete set on the details
// page), red marks beside rejected parameters, and a blinking alarm banner.
// Everything here is a pure mapping from bits to paints; the window applies
// the result.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "ui/control.h"

namespace selvane::drive {

// Colours are 32-bit ARGB.
namespace indicator {
constexpr uint32_t red = 0xFFFF0000;
constexpr uint32_t green = 0xFF008000;
constexpr uint32_t off = 0xFFFFFFFF;        // a bit that is clear
constexpr uint32_t lostDrive = 0xFF404040;  // dark grey: the drive does not answer
}  // namespace indicator

// Sixteen flags, element i = bit i of the word last read.
using WordBits = std::array<uint8_t, 16>;
WordBits bitsOf(uint16_t word);

using Paint = std::pair<ui::Control, uint32_t>;

// What the alarm banner does after a paint: blink (start its timer unless it
// already runs) or stop (timer off, banner hidden).
enum class Banner { Blink, Stop };

struct StatusPaint {
    std::vector<Paint> fills;  // in painting order
    Banner banner = Banner::Stop;
};

// The paints of one status/alarm refresh. Indicators that live only on the
// details page are painted only while that page is shown; the others on
// every refresh.
StatusPaint statusPaint(const WordBits& statusBits, const WordBits& alarmBits,
                        bool detailsPageShown);

// Every indicator a refresh can paint, for the dark grey of a lost drive.
const std::vector<ui::Control>& statusIndicators();

// The bit of the rejected-parameter mask that shows each parameter's red
// mark, per register layout; 0 keeps the mark hidden in that layout.
struct InvalidParamMark {
    ui::Control mark;
    uint32_t profile1Mask;
    uint32_t profile0Mask;
};
const std::vector<InvalidParamMark>& invalidParamMarks();

// The masks of one layout (filled when the drive is identified), and the
// visibility of each mark for a rejected-parameter mask.
using InvalidParamMasks = std::vector<std::pair<ui::Control, uint32_t>>;
InvalidParamMasks invalidParamMasksFor(int32_t deviceProfile);
std::vector<std::pair<ui::Control, bool>> invalidParamVisibility(const InvalidParamMasks& masks,
                                                                 uint32_t invalidParams);

}  // namespace selvane::drive
