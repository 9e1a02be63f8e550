#include "form/status_display.h"

namespace selvane::form {

void StatusDisplay::bind(Bindings& bindings) {
    bindings.onTimer(ui::TimerId::Timer3, [this] { Timer3Timer(); });
}

void StatusDisplay::Timer3Timer() {
    ctx_.view.setVisible(ui::Control::Label_mainAlarm,
                         !ctx_.view.visible(ui::Control::Label_mainAlarm));
}

}  // namespace selvane::form
