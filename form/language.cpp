#include "form/main_form.h"
#include "i18n/texts.h"

namespace selvane::ui {

void MainForm::applyLanguage() {
    const i18n::Language language = i18n::languageOf(italianLanguage);
    i18n::rebuildItemLists(view, language);
    i18n::applyTexts(view, language);
    i18n::applyUnitCaptions(view, language, identity.modelIndex);
    i18n::applyCopies(view);
    refreshSelectorCaptions();
}

void MainForm::refreshSelectorCaptions() {
    if (italianLanguage == 0 || italianLanguage == 1)
        i18n::applySelectorCaptions(view, i18n::languageOf(italianLanguage));
    buildInfoText();
    view.processEvents();
}

void MainForm::Image_flagITClick() {
    italianLanguage = 1;
    applyLanguage();
}

void MainForm::Image_flagENClick() {
    italianLanguage = 0;
    applyLanguage();
}

}  // namespace selvane::ui
