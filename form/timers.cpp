#include "form/main_form.h"

namespace selvane::ui {

// The polling tick and the position refresh of the parameter pages read the
// drive; their reads come with the live-value display. The pages already
// switch both timers on and off.
void MainForm::Timer1Timer() {}

void MainForm::Timer2Timer() { view.processEvents(); }

void MainForm::Timer3Timer() {
    // The alarm banner blinks.
    view.setVisible(Control::Label_mainAlarm, !view.visible(Control::Label_mainAlarm));
}

void MainForm::Timer_HintTimer() {
    hideHints();
    view.processEvents();
}

}  // namespace selvane::ui
