#include "form/languages.h"

#include <algorithm>

#include "form/info_text.h"
#include "i18n/texts.h"

namespace selvane::form {

int languageIdForLocale(const std::string& localeName) {
    // "it_IT", "it_IT.UTF-8", "it_IT@euro" → Italian (Italy); other regions of
    // Italian get their own ids, which select English like every other language.
    std::string base = localeName.substr(0, localeName.find_first_of(".@"));
    std::replace(base.begin(), base.end(), '-', '_');
    if (base == "it_IT") return languageItalianItaly;
    if (base == "it_CH") return 2064;
    if (base.rfind("it", 0) == 0) return 16;  // Italian, region not known
    return 1033;                              // English and everything else
}

void Languages::bind(Bindings& bindings) {
    bindings.on(ui::Control::Image_flagIT, UiEvent::Click, [this] { Image_flagITClick(); });
    bindings.on(ui::Control::Image_flagEN, UiEvent::Click, [this] { Image_flagENClick(); });
}

void Languages::applyLanguage() {
    const i18n::Language language = i18n::languageOf(ctx_.italianLanguage);
    i18n::rebuildItemLists(ctx_.view, language);
    i18n::applyTexts(ctx_.view, language);
    i18n::applyUnitCaptions(ctx_.view, language, ctx_.identity.modelIndex);
    i18n::applyCopies(ctx_.view);
    refreshSelectorCaptions();
    applied_.run();
}

void Languages::refreshSelectorCaptions() {
    if (ctx_.italianLanguage == 0 || ctx_.italianLanguage == 1)
        i18n::applySelectorCaptions(ctx_.view, i18n::languageOf(ctx_.italianLanguage));
    buildInfoText(ctx_);
    ctx_.view.processEvents();
}

void Languages::Image_flagITClick() {
    ctx_.italianLanguage = 1;
    applyLanguage();
}

void Languages::Image_flagENClick() {
    ctx_.italianLanguage = 0;
    applyLanguage();
}

}  // namespace selvane::form
