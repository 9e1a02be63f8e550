#include "ui/word_bits.h"

namespace selvane::ui {

using C = Control;

const std::vector<WordBitRow>& statusWordRows() {
    // Bit 5 (an alarm occurred) also blinks the alarm banner.
    static const std::vector<WordBitRow> rows = {
        {0, {C::Circle2, C::Circle17}, C::Label2, false, false},
        {2, {C::Circle18}, C::Label18, false, true},
        {3, {C::Circle5, C::Circle19}, C::Label5, true, false},
        {4, {C::Circle6, C::Circle20}, C::Label6, true, false},
        {5, {C::Circle4, C::Circle21}, C::Label4, true, false},
        {6, {C::Circle3, C::Circle22}, C::Label3, false, false},
        {7, {C::Circle23}, C::Label23, false, true},
        {8, {C::Circle24}, C::Label24, false, true},
        {9, {C::Circle25}, C::Label25, false, true},
        {10, {C::Circle26}, C::Label26, false, true},
        {11, {C::Circle27}, C::Label27, false, true},
        {12, {C::Circle28}, C::Label28, true, true},
        {13, {C::Circle29}, C::Label29, false, true},
        {14, {C::Circle30}, C::Label30, false, true},
        {15, {C::Circle31}, C::Label31, false, true},
    };
    return rows;
}

const std::vector<WordBitRow>& alarmWordRows() {
    // Every alarm is trouble; bit 5 also lights the main page's indicator.
    static const std::vector<WordBitRow> rows = {
        {0, {C::Circle7}, C::Label7, true, true},
        {1, {C::Circle8}, C::Label8, true, true},
        {2, {C::Circle41}, C::Label41, true, true},
        {3, {C::Circle9}, C::Label9, true, true},
        {4, {C::Circle10}, C::Label10, true, true},
        {5, {C::Circle1, C::Circle11}, C::Label1, true, false},
        {6, {C::Circle12}, C::Label12, true, true},
        {7, {C::Circle13}, C::Label13, true, true},
        {8, {C::Circle14}, C::Label14, true, true},
        {9, {C::Circle40}, C::Label40, true, true},
        {10, {C::Circle15}, C::Label15, true, true},
        {11, {C::Circle16}, C::Label16, true, true},
        {14, {C::Circle42}, C::Label42, true, true},
        {15, {C::Circle39}, C::Label39, true, true},
    };
    return rows;
}

const WordBitRow* rowOfBit(const std::vector<WordBitRow>& rows, int bit) {
    for (const WordBitRow& r : rows)
        if (r.bit == bit) return &r;
    return nullptr;
}

}  // namespace selvane::ui
