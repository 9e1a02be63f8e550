/*
 * Chooses one message about the motion commands and puts it in the main page's label.
 * commandEnded() stores the name of a failed command, text() ranks the shared context's pending
 * flags above it, and show() writes the outcome. commandEnded() does not redraw, so a call to
 * show() has to follow it.
 */
#include "form/motion_alert.h"

#include "i18n/messages.h"

namespace selvane::form {

using C = ui::Control;

void MotionAlert::commandEnded(const std::string& command, Result result) {
    failedCommand_ = result.ok() ? std::string() : command;
}

std::string MotionAlert::text() const {
    const i18n::Language language = i18n::languageOf(ctx_.italianLanguage);
    // One copy of the bits serves all three tests; with a stop and a jog release both pending, the
    // stop is named.
    const uint8_t pending = ctx_.commands.pending();
    // The strongest stop first.
    if ((pending & drive::pendingEmergency) != 0)
        return i18n::message(language, i18n::Message::emergencyNotConfirmed);
    if ((pending & drive::pendingStop) != 0)
        return i18n::message(language, i18n::Message::stopNotConfirmed);
    if ((pending & drive::pendingJogRelease) != 0)
        return i18n::message(language, i18n::Message::jogReleaseNotConfirmed);
    if (!failedCommand_.empty())
        return i18n::message(language, i18n::Message::commandNotConfirmed, {failedCommand_});
    return {};
}

void MotionAlert::show() {
    if (ctx_.closed()) return;
    ui::View& view = ctx_.view;
    const std::string words = text();
    // Only what changes is touched: this runs after every polling tick.
    if (view.text(C::Label_motionAlert) != words) {
        view.setText(C::Label_motionAlert, words);
        if (!words.empty()) view.setFill(C::Label_motionAlert, ui::colour::red);
    }
    if (view.visible(C::Label_motionAlert) != !words.empty())
        view.setVisible(C::Label_motionAlert, !words.empty());
}

}  // namespace selvane::form
