#pragma once
// Where the window shows each bit of the drive's status and alarm words: the
// round indicators that light for it (on the details page, and for some a
// second one in the main page's status box), the label beside it that names
// it, and whether a set bit means trouble. One table per word, read by the
// painting of the indicators and by whatever names the bits in words.
#include <vector>

#include "ui/control.h"

namespace selvane::ui {

struct WordBitRow {
    int bit;
    std::vector<Control> indicators;  // the details page's first
    Control label;
    bool trouble;      // painted red when set; green otherwise
    bool detailsOnly;  // painted only while the details page is shown
};

// Status word bits 0 and 2..15 (bit 1 is shown nowhere).
const std::vector<WordBitRow>& statusWordRows();
// Alarm word bits 0..11, 14 and 15 (bits 12 and 13 are shown nowhere).
const std::vector<WordBitRow>& alarmWordRows();

// The row of a bit; nullptr for a bit the window does not show.
const WordBitRow* rowOfBit(const std::vector<WordBitRow>& rows, int bit);

}  // namespace selvane::ui
