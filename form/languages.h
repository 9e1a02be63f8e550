#pragma once
// The window's two languages: the text table applied for the language flag,
// the unit captions of the identified model, the selector captions, and the
// flag images that switch it.
#include <string>

#include "form/bindings.h"
#include "form/form_context.h"
#include "form/hooks.h"

namespace selvane::form {

// System language identifiers: Italian as used in Italy selects the Italian
// texts, every other language (other Italian variants included) English.
constexpr int languageItalianItaly = 1040;
// Maps a locale name ("it_IT.UTF-8", "it_CH", "en_GB") to its language id.
int languageIdForLocale(const std::string& localeName);

class Languages {
public:
    explicit Languages(FormContext& ctx) : ctx_(ctx) {}
    void bind(Bindings& bindings);

    // Sets every translated text for italianLanguage, the unit captions for
    // the identified model, the copies, then the selector captions.
    void applyLanguage();
    // The three selectors show their selected item in the current language;
    // the information text follows the language too.
    void refreshSelectorCaptions();

    void Image_flagITClick();
    void Image_flagENClick();

    // Work run after every language change, for texts that other parts
    // compose (the status line).
    void onApplied(std::function<void()> work) { applied_.add(std::move(work)); }

private:
    FormContext& ctx_;
    Hooks applied_;
};

}  // namespace selvane::form
