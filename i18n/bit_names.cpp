#include "i18n/bit_names.h"

#include <vector>

#include "ui/word_bits.h"

namespace selvane::i18n {
namespace {

using ui::Control;
using ui::WordBitRow;

std::string labelText(Control label, Language language) {
    for (const Text& t : textTable())
        if (t.control == label) return inLanguage(language, t.english, t.italian);
    return {};
}

// Each set bit by the label beside its indicator; "bit N" for one that has
// none.
std::string names(uint16_t word, const std::vector<WordBitRow>& rows, Language language) {
    std::string out;
    for (int bit = 0; bit < 16; ++bit) {
        if ((word & (1U << bit)) == 0) continue;
        if (!out.empty()) out += ", ";
        const WordBitRow* row = ui::rowOfBit(rows, bit);
        out += row != nullptr ? labelText(row->label, language) : "bit " + std::to_string(bit);
    }
    return out;
}

}  // namespace

std::string statusBitNames(uint16_t word, Language language) {
    return names(word, ui::statusWordRows(), language);
}

std::string alarmBitNames(uint16_t word, Language language) {
    return names(word, ui::alarmWordRows(), language);
}

}  // namespace selvane::i18n
