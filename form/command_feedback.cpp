#include "form/command_feedback.h"

#include "i18n/bit_names.h"
#include "i18n/messages.h"

namespace selvane::form {
namespace {

using C = ui::Control;

constexpr uint32_t kBlack = 0xFF000000;
// Status word bit 11: "Preset error".
constexpr uint16_t presetErrorBit = 1U << 11;

}  // namespace

void CommandFeedback::alarmResetDone() {
    if (ctx_.closed() || !polling_.readAlarmWord().ok() || ctx_.closed()) return;
    const uint16_t alarms = ctx_.live.alarmWord();
    if (alarms == 0) return;
    const i18n::Language language = i18n::languageOf(ctx_.italianLanguage);
    ctx_.view.showError(i18n::message(language, i18n::Message::alarmsStillActive,
                                      {i18n::alarmBitNames(alarms, language)}));
}

void CommandFeedback::presetDone() {
    if (ctx_.closed()) return;
    const i18n::Language language = i18n::languageOf(ctx_.italianLanguage);
    if ((ctx_.live.statusWord() & presetErrorBit) != 0)
        showNotice(i18n::statusBitNames(presetErrorBit, language), ui::colour::red);
    else
        showNotice(i18n::message(language, i18n::Message::presetDone), ui::colour::green);
}

void CommandFeedback::showNotice(const std::string& text, uint32_t colour) {
    notice_ = text;
    ctx_.view.setText(C::Text_infoShort, text);
    ctx_.view.setFill(C::Text_infoShort, colour);
    ctx_.view.setVisible(C::Text_infoShort, !ctx_.view.visible(C::Panel_setCOM));
}

void CommandFeedback::pageShown() {
    if (notice_.empty()) return;
    if (ctx_.view.text(C::Text_infoShort) == notice_) {
        ctx_.view.setText(C::Text_infoShort, ctx_.identity.modelLine);
        ctx_.view.setFill(C::Text_infoShort, kBlack);
    }
    notice_.clear();
}

}  // namespace selvane::form
