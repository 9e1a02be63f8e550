#pragma once
// The motion buttons: jog + and − (held levels, for as long as the button is
// held), START, STOP, EMERGENCY, the two RESET buttons and PRESET. Each turns
// the command flags into control-word writes (drive/motion_commands.h).
//
// STOP, EMERGENCY and the release of a jog always run, whatever else is
// going on; the other buttons are user operations and do nothing while
// another one runs. A press of a button that is disabled (no command
// authority) does nothing. A jog held while the window loses the pointer's
// hand (released outside the button, the window losing the focus or closing)
// is released. A stopping command the drive did not confirm stays pending
// (drive/motion_commands.h) and the alert says so; any other command that
// failed is said by the alert (motion_alert.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "form/bindings.h"
#include "form/form_context.h"
#include "form/hooks.h"
#include "form/motion_alert.h"
#include "form/polling.h"

namespace selvane::form {

class MotionButtons {
public:
    MotionButtons(FormContext& ctx, Polling& polling, MotionAlert& alert)
        : ctx_(ctx), polling_(polling), alert_(alert) {}
    void bind(Bindings& bindings);

    void Button_jogIncMouseDown();
    void Button_jogIncMouseUp();
    void Button_jogDecMouseDown();
    void Button_jogDecMouseUp();
    void Button_startClick();
    void Button_stopMouseDown();
    void Button_emergencyMouseDown();
    // Both reset buttons (main and details page).
    void Button_resetClick();
    void Button_PresetClick();
    // Clears a held jog and writes it (nothing when no jog is held).
    void releaseJogs();
    // The window closes: a stopping command still pending is sent again,
    // every closingRetryPauseMs, for up to closingRetryMs. False when it is
    // still not confirmed then.
    bool deliverBeforeClosing();
    static constexpr uint32_t closingRetryMs = 2000;
    static constexpr uint32_t closingRetryPauseMs = 50;

    // Told of every command the buttons give, as it is given ("START",
    // "JOG + release"), whatever becomes of it: the plot's markers.
    void onCommandGiven(std::function<void(const std::string&)> note) {
        commandGiven_ = std::move(note);
    }

    // Work run after every command of the buttons (the status line).
    void onCommandEnded(std::function<void()> work) { commandEnded_.add(std::move(work)); }

    // The target entry START runs first: it confirms the target field and
    // gives the target the drive holds afterwards, or nothing when the entry
    // ended there (START then sends nothing). It may throw the conversion
    // error of a field that is not an integer. MainForm sets the parameter
    // pages' target entry; without one, START reads the field strictly and
    // takes the drive's own target register.
    using TargetEntry = std::function<std::optional<int32_t>()>;
    void setTargetEntry(TargetEntry entry) { targetEntry_ = std::move(entry); }

    // Work run after an alarm reset or a preset whose writes all reached the
    // drive (the status and alarm words read during the command).
    void onAlarmReset(std::function<void()> work) { alarmResetDone_.add(std::move(work)); }
    void onPreset(std::function<void()> work) { presetDone_.add(std::move(work)); }

    // Work run by EMERGENCY while a schedule runs (the schedule is stopped).
    void onEmergencyDuringSchedule(std::function<void()> stopSchedule) {
        emergencyDuringSchedule_.add(std::move(stopSchedule));
    }

private:
    // The target as the drive holds it, after a strict read of the field.
    std::optional<int32_t> targetFromDrive();
    bool pressable(ui::Control button) const;
    void readStatusAndAlarm();
    // A command of the buttons ended: the alert notes a failure (or clears
    // one) and is shown.
    void ended(const char* command, Result result);
    // A stopping command ended (its failure is pending): the alert is shown.
    void stoppingEnded(Result result);
    void given(const char* command) const {
        if (commandGiven_) commandGiven_(command);
    }

    FormContext& ctx_;
    Polling& polling_;
    MotionAlert& alert_;
    Hooks commandEnded_;
    std::function<void(const std::string&)> commandGiven_;
    TargetEntry targetEntry_;
    Hooks emergencyDuringSchedule_;
    Hooks alarmResetDone_;
    Hooks presetDone_;
    // The last target read from the drive.
    int32_t cachedTarget_ = 0;
};

}  // namespace selvane::form
