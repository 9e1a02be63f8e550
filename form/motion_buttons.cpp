#include "form/motion_buttons.h"

#include "common/clock.h"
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
    given("JOG +");
    ended("JOG +", ctx_.commands.jogIncPress());
}

void MotionButtons::Button_jogIncMouseUp() {
    // A disabled button got no press; a jog held when it became disabled is
    // still released.
    if (!pressable(C::Button_jogInc) && !ctx_.commands.flags.jogPlus) return;
    given("JOG + release");
    stoppingEnded(ctx_.commands.jogIncRelease());
}

void MotionButtons::Button_jogDecMouseDown() {
    if (!pressable(C::Button_jogDec)) return;
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    given("JOG -");
    ended("JOG -", ctx_.commands.jogDecPress());
}

void MotionButtons::Button_jogDecMouseUp() {
    if (!pressable(C::Button_jogDec) && !ctx_.commands.flags.jogMinus) return;
    given("JOG - release");
    stoppingEnded(ctx_.commands.jogDecRelease());
}

void MotionButtons::releaseJogs() {
    if (ctx_.closed()) return;
    stoppingEnded(ctx_.commands.releaseJogs());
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
    given("START");
    const drive::MotionCommands::StartOutcome start =
        ctx_.commands.startPulse(ctx_.live.actualPosition(), *target);
    if (start.sent) ended("START", start.result);
}

void MotionButtons::Button_stopMouseDown() {
    if (!pressable(C::Button_stop)) return;
    given("STOP");
    stoppingEnded(ctx_.commands.stopPulse());
}

void MotionButtons::Button_emergencyMouseDown() {
    if (!pressable(C::Button_emergency)) return;
    given("EMERGENCY");
    stoppingEnded(ctx_.commands.emergency());
    if (ctx_.scheduleRunning) emergencyDuringSchedule_.run();
}

void MotionButtons::readStatusAndAlarm() {
    // A failed read keeps the indicators at the bits last read.
    (void)polling_.readStatusWord();
    (void)polling_.readAlarmWord();
}

void MotionButtons::ended(const char* command, Result result) {
    if (ctx_.closed()) return;
    alert_.commandEnded(command, result);
    stoppingEnded(result);
}

void MotionButtons::stoppingEnded(Result) {
    // A stopping command that failed is pending: the alert says so until
    // the polling has it confirmed.
    if (ctx_.closed()) return;
    alert_.show();
    commandEnded_.run();
}

bool MotionButtons::deliverBeforeClosing() {
    drive::MotionCommands& c = ctx_.commands;
    const uint32_t start = nowMs();
    while (c.pending() != 0) {
        // A closed port sends nothing, however long it is tried.
        if (!ctx_.link.portOpen()) return false;
        if (c.deliverPending().ok()) break;
        if (nowMs() - start >= closingRetryMs) return false;
        sleepMs(closingRetryPauseMs);
    }
    return true;
}

void MotionButtons::Button_resetClick() {
    if (ctx_.closed()) return;
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    given("RESET");
    const Result reset = ctx_.commands.alarmReset([this] { readStatusAndAlarm(); });
    ended("RESET", reset);
    if (reset.ok() && !ctx_.closed()) alarmResetDone_.run();
}

void MotionButtons::Button_PresetClick() {
    if (ctx_.closed()) return;
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    given("PRESET");
    const Result preset = ctx_.commands.preset([this] { readStatusAndAlarm(); });
    ended("PRESET", preset);
    if (preset.ok() && !ctx_.closed()) presetDone_.run();
}

}  // namespace selvane::form
