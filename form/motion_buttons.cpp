#include "form/motion_buttons.h"

#include "form/field_value.h"

namespace selvane::form {

using C = ui::Control;

void MotionButtons::bind(Bindings& bindings) {
    bindings.on(C::Button_jogInc, UiEvent::MouseDown, [this] { Button_jogIncMouseDown(); });
    bindings.on(C::Button_jogInc, UiEvent::MouseUp, [this] { Button_jogIncMouseUp(); });
    bindings.on(C::Button_jogDec, UiEvent::MouseDown, [this] { Button_jogDecMouseDown(); });
    bindings.on(C::Button_jogDec, UiEvent::MouseUp, [this] { Button_jogDecMouseUp(); });
    bindings.on(C::Button_start, UiEvent::Click, [this] { Button_startClick(); });
    bindings.on(C::Button_stop, UiEvent::MouseDown, [this] { Button_stopMouseDown(); });
    bindings.on(C::Button_emergency, UiEvent::MouseDown, [this] { Button_emergencyMouseDown(); });
    bindings.on(C::Button_reset, UiEvent::Click, [this] { Button_resetClick(); });
    bindings.on(C::Button_reset1, UiEvent::Click, [this] { Button_resetClick(); });
    bindings.on(C::Button_Preset, UiEvent::Click, [this] { Button_PresetClick(); });
}

bool MotionButtons::pressable(C button) const {
    return !ctx_.closed() && ctx_.view.enabled(button);
}

void MotionButtons::Button_jogIncMouseDown() {
    if (!pressable(C::Button_jogInc)) return;
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    ctx_.commands.jogIncPress();
}

void MotionButtons::Button_jogIncMouseUp() {
    // A disabled button got no press; a jog held when it became disabled is
    // still released.
    if (!pressable(C::Button_jogInc) && !ctx_.commands.flags.jogPlus) return;
    ctx_.commands.jogIncRelease();
}

void MotionButtons::Button_jogDecMouseDown() {
    if (!pressable(C::Button_jogDec)) return;
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    ctx_.commands.jogDecPress();
}

void MotionButtons::Button_jogDecMouseUp() {
    if (!pressable(C::Button_jogDec) && !ctx_.commands.flags.jogMinus) return;
    ctx_.commands.jogDecRelease();
}

void MotionButtons::releaseJogs() {
    if (ctx_.closed()) return;
    ctx_.commands.releaseJogs();
}

std::optional<int32_t> MotionButtons::targetFromDrive() {
    parseField(ctx_.view, C::Edit_target);
    int32_t target = 0;
    if (ctx_.link.read(drive::Reg::target, target) == 0) cachedTarget_ = target;
    return cachedTarget_;
}

void MotionButtons::Button_startClick() {
    if (ctx_.closed()) return;
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    const std::optional<int32_t> target = targetEntry_ ? targetEntry_() : targetFromDrive();
    if (!target || ctx_.closed()) return;
    ctx_.commands.startPulse(ctx_.live.actualPosition(), *target);
}

void MotionButtons::Button_stopMouseDown() {
    if (!pressable(C::Button_stop)) return;
    ctx_.commands.stopPulse();
}

void MotionButtons::Button_emergencyMouseDown() {
    if (!pressable(C::Button_emergency)) return;
    ctx_.commands.emergency();
    if (ctx_.scheduleRunning) emergencyDuringSchedule_.run();
}

void MotionButtons::readStatusAndAlarm() {
    polling_.readStatusWord();
    polling_.readAlarmWord();
}

void MotionButtons::Button_resetClick() {
    if (ctx_.closed()) return;
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    ctx_.commands.alarmReset([this] { readStatusAndAlarm(); });
}

void MotionButtons::Button_PresetClick() {
    if (ctx_.closed()) return;
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    ctx_.commands.preset([this] { readStatusAndAlarm(); });
}

}  // namespace selvane::form
