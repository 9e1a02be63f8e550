// Hover hints of the round tool buttons, and the maker's logo in the header.
// A hint is a caption label centred under or over its button; it goes away
// when the pointer leaves or when Timer_Hint ticks, whichever comes first.
#include "form/main_form.h"

namespace selvane::ui {

void MainForm::hideHints() {
    view.setTimerEnabled(TimerId::Timer_Hint, false);
    for (Control caption : {Control::Label_reset, Control::Label_reset1, Control::Label_info,
                            Control::Label_Fw, Control::Label_setup, Control::Label_sched})
        view.setVisible(caption, false);
}

void MainForm::showHint(Control button, Control caption, int shift) {
    view.setVisible(caption, true);
    // A label gets its final size only once the toolkit has handled the
    // change, so let it do that before the width is read.
    view.processEvents();

    const Rect b = view.geometry(button);
    Rect c = view.geometry(caption);
    // Centre in floating point, then truncate toward zero: an odd difference
    // of widths puts the caption half a pixel to the left, never to the right.
    const double centred = b.x + b.width * 0.5 - c.width * 0.5 + shift;
    c.x = static_cast<int>(centred);
    view.setGeometry(caption, c);

    view.setTimerEnabled(TimerId::Timer_Hint, true);
}

// The header's captions sit 5 px left of centre; the others are centred.
void MainForm::Button_resetMouseEnter() {
    showHint(Control::Button_reset, Control::Label_reset, 0);
}
void MainForm::Button_reset1MouseEnter() {
    showHint(Control::Button_reset1, Control::Label_reset1, 0);
}
void MainForm::Button_detailsMouseEnter() {
    showHint(Control::Button_details, Control::Label_info, 0);
}
void MainForm::Button_FwMouseEnter() { showHint(Control::Button_Fw, Control::Label_Fw, -5); }
void MainForm::Button_setupMouseEnter() {
    showHint(Control::Button_setup, Control::Label_setup, -5);
}
void MainForm::Button_scheduleMouseEnter() {
    showHint(Control::Button_schedule, Control::Label_sched, -5);
}

// Button_reset1 has no leave handler: its caption waits for the timer.
void MainForm::Button_resetMouseLeave() { hideHints(); }
void MainForm::Button_detailsMouseLeave() { hideHints(); }
void MainForm::Button_FwMouseLeave() { hideHints(); }
void MainForm::Button_setupMouseLeave() { hideHints(); }
void MainForm::Button_scheduleMouseLeave() { hideHints(); }

void MainForm::ApriSitoSelvane() { view.openUrl(settings.webSiteAddress); }
void MainForm::EvidenziaLink() { view.setScale(Control::Image_logo, 1.1); }
void MainForm::NormalizzaLink() { view.setScale(Control::Image_logo, 1.0); }

}  // namespace selvane::ui
