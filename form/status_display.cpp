#include "form/status_display.h"

namespace selvane::form {

using C = ui::Control;
using ui::TimerId;

void StatusDisplay::bind(Bindings& bindings) {
    bindings.onTimer(TimerId::Timer3, [this] { Timer3Timer(); });
}

void StatusDisplay::showStatus() {
    ui::View& view = ctx_.view;
    const drive::StatusPaint paint = drive::statusPaint(
        ctx_.live.statusBits(), ctx_.live.alarmBits(), view.visible(C::Panel_details));
    for (const auto& [indicator, colour] : paint.fills) view.setFill(indicator, colour);
    if (paint.banner == drive::Banner::Blink) {
        // A blink already running goes on undisturbed.
        view.setTimerEnabled(TimerId::Timer3, true);
    } else {
        view.setVisible(C::Label_mainAlarm, false);
        view.setTimerEnabled(TimerId::Timer3, false);
    }
    showInvalidParams();
}

void StatusDisplay::showInvalidParams() {
    for (const auto& [mark, shown] :
         drive::invalidParamVisibility(masks_, ctx_.live.invalidParams()))
        ctx_.view.setVisible(mark, shown);
}

void StatusDisplay::showCommLost() {
    ui::View& view = ctx_.view;
    view.setTimerEnabled(TimerId::Timer3, false);
    for (C indicator : drive::statusIndicators())
        view.setFill(indicator, drive::indicator::lostDrive);
    view.setVisible(C::Label_mainAlarm, false);
    view.processEvents();
}

void StatusDisplay::clearStatus() {
    ui::View& view = ctx_.view;
    view.setTimerEnabled(TimerId::Timer3, false);
    view.setVisible(C::Label_mainAlarm, false);
    for (C indicator : drive::statusIndicators()) view.setFill(indicator, drive::indicator::off);
    for (const auto& mark : drive::invalidParamVisibility(masks_, 0))
        view.setVisible(mark.first, false);
}

void StatusDisplay::Timer3Timer() {
    ctx_.view.setVisible(C::Label_mainAlarm, !ctx_.view.visible(C::Label_mainAlarm));
}

}  // namespace selvane::form
