#include "form/info_text.h"

#include "drive/identification.h"
#include "i18n/texts.h"

namespace selvane::form {

void buildInfoText(FormContext& ctx) {
    const i18n::InfoLabels& labels = i18n::infoLabels(i18n::languageOf(ctx.italianLanguage));
    const drive::InfoText info =
        drive::buildInfoText(ctx.identity, {labels.model, labels.gearRatio, labels.fieldbus});
    ctx.identity.modelLine = info.modelLine;
    ctx.view.setText(ui::Control::Text_infoShort, info.modelLine);
    ctx.view.setText(ui::Control::Text_info, info.text);
    if (!ctx.view.visible(ui::Control::Panel_setCOM))
        ctx.view.setVisible(ui::Control::Text_infoShort, true);
}

}  // namespace selvane::form
