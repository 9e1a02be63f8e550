#include "cli/bit_names.h"

#include <array>
#include <optional>

namespace selvane::cli {
namespace {

using ui::Control;
using BitLabels = std::array<std::optional<Control>, 16>;

// The label beside each bit's indicator (on the details page; the main page
// repeats some of them).
// clang-format off
const BitLabels kStatusLabels = {
    Control::Label2,  std::nullopt,    Control::Label18, Control::Label5,
    Control::Label6,  Control::Label4, Control::Label3,  Control::Label23,
    Control::Label24, Control::Label25, Control::Label26, Control::Label27,
    Control::Label28, Control::Label29, Control::Label30, Control::Label31,
};
const BitLabels kAlarmLabels = {
    Control::Label7,  Control::Label8,  Control::Label41, Control::Label9,
    Control::Label10, Control::Label1,  Control::Label12, Control::Label13,
    Control::Label14, Control::Label40, Control::Label15, Control::Label16,
    std::nullopt,     std::nullopt,     Control::Label42, Control::Label39,
};
// clang-format on

std::string labelText(Control label, i18n::Language language) {
    for (const i18n::Text& t : i18n::textTable())
        if (t.control == label) return i18n::inLanguage(language, t.english, t.italian);
    return {};
}

std::string names(uint16_t word, const BitLabels& labels, i18n::Language language) {
    std::string out;
    for (std::size_t bit = 0; bit < labels.size(); ++bit) {
        if ((word & (1U << bit)) == 0) continue;
        if (!out.empty()) out += ", ";
        out += labels[bit] ? labelText(*labels[bit], language) : "bit " + std::to_string(bit);
    }
    return out;
}

}  // namespace

std::string statusBitNames(uint16_t word, i18n::Language language) {
    return names(word, kStatusLabels, language);
}

std::string alarmBitNames(uint16_t word, i18n::Language language) {
    return names(word, kAlarmLabels, language);
}

}  // namespace selvane::cli
