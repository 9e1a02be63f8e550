#include "form/hints.h"

#include <utility>

#include "form/link_texts.h"

namespace selvane::form {

using C = ui::Control;

void Hints::bind(Bindings& bindings) {
    const std::pair<C, void (Hints::*)()> enters[] = {
        {C::Button_setup, &Hints::Button_setupMouseEnter},
        {C::Button_schedule, &Hints::Button_scheduleMouseEnter},
        {C::Button_Fw, &Hints::Button_FwMouseEnter},
        {C::Button_details, &Hints::Button_detailsMouseEnter},
        {C::Button_reset, &Hints::Button_resetMouseEnter},
        {C::Button_reset1, &Hints::Button_reset1MouseEnter},
        {C::Image_logo, &Hints::EvidenziaLink},
    };
    // Button_reset1 has no leave handler: its caption waits for the timer.
    const std::pair<C, void (Hints::*)()> leaves[] = {
        {C::Button_setup, &Hints::Button_setupMouseLeave},
        {C::Button_schedule, &Hints::Button_scheduleMouseLeave},
        {C::Button_Fw, &Hints::Button_FwMouseLeave},
        {C::Button_details, &Hints::Button_detailsMouseLeave},
        {C::Button_reset, &Hints::Button_resetMouseLeave},
        {C::Image_logo, &Hints::NormalizzaLink},
    };
    for (const auto& [control, handler] : enters)
        bindings.on(control, UiEvent::MouseEnter, [this, h = handler] { (this->*h)(); });
    for (const auto& [control, handler] : leaves)
        bindings.on(control, UiEvent::MouseLeave, [this, h = handler] { (this->*h)(); });
    bindings.on(C::Image_logo, UiEvent::Click, [this] { ApriSitoSelvane(); });
    bindings.onTimer(ui::TimerId::Timer_Hint, [this] { Timer_HintTimer(); });
}

void Hints::hideHints() {
    ctx_.view.setTimerEnabled(ui::TimerId::Timer_Hint, false);
    for (C caption : {C::Label_reset, C::Label_reset1, C::Label_info, C::Label_Fw, C::Label_setup,
                      C::Label_sched})
        ctx_.view.setVisible(caption, false);
}

void Hints::showHint(C button, C caption, int shift) {
    ui::View& view = ctx_.view;
    view.setVisible(caption, true);
    // A label gets its final size only once the toolkit has handled the
    // change, so let it do that before the width is read.
    view.processEvents();

    const ui::Rect b = view.geometry(button);
    ui::Rect c = view.geometry(caption);
    // Centre in floating point, then truncate toward zero: an odd difference
    // of widths puts the caption half a pixel to the left, never to the right.
    const double centred = b.x + b.width * 0.5 - c.width * 0.5 + shift;
    c.x = static_cast<int>(centred);
    view.setGeometry(caption, c);

    view.setTimerEnabled(ui::TimerId::Timer_Hint, true);
}

// The header's captions sit 5 px left of centre; the others are centred.
void Hints::Button_resetMouseEnter() { showHint(C::Button_reset, C::Label_reset, 0); }
void Hints::Button_reset1MouseEnter() { showHint(C::Button_reset1, C::Label_reset1, 0); }
void Hints::Button_detailsMouseEnter() { showHint(C::Button_details, C::Label_info, 0); }
void Hints::Button_FwMouseEnter() { showHint(C::Button_Fw, C::Label_Fw, -5); }
void Hints::Button_setupMouseEnter() { showHint(C::Button_setup, C::Label_setup, -5); }
void Hints::Button_scheduleMouseEnter() { showHint(C::Button_schedule, C::Label_sched, -5); }

void Hints::Button_resetMouseLeave() { hideHints(); }
void Hints::Button_detailsMouseLeave() { hideHints(); }
void Hints::Button_FwMouseLeave() { hideHints(); }
void Hints::Button_setupMouseLeave() { hideHints(); }
void Hints::Button_scheduleMouseLeave() { hideHints(); }

void Hints::Timer_HintTimer() {
    hideHints();
    ctx_.view.processEvents();
}

void Hints::ApriSitoSelvane() {
    const std::string& address = ctx_.settings.webSiteAddress;
    // Without a browser the system hands the address to nobody: say so.
    if (!ctx_.view.openUrl(address) && !ctx_.closed())
        ctx_.view.showError(browserFailedText(i18n::languageOf(ctx_.italianLanguage), address));
}
void Hints::EvidenziaLink() { ctx_.view.setScale(C::Image_logo, 1.1); }
void Hints::NormalizzaLink() { ctx_.view.setScale(C::Image_logo, 1.0); }

}  // namespace selvane::form
