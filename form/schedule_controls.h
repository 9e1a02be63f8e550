#pragma once
// The schedule page's controls by step, and the controls a running schedule
// keeps out of the user's hands.
#include <array>

#include "ui/control.h"

namespace selvane::form {

// Step k (1..6): target label and field, waiting-time label and field, and
// the step's mark.
struct ScheduleStepControls {
    ui::Control targetLabel;
    ui::Control target;
    ui::Control timeLabel;
    ui::Control time;
    ui::Control mark;
};

inline constexpr std::array<ScheduleStepControls, 6> scheduleStepControls{{
    // clang-format off
    {ui::Control::Label_SchedTarg1, ui::Control::Edit_schedTarg1, ui::Control::Label_SchedTemp1, ui::Control::Edit_schedTemp1, ui::Control::Circle32},
    {ui::Control::Label_SchedTarg2, ui::Control::Edit_schedTarg2, ui::Control::Label_SchedTemp2, ui::Control::Edit_schedTemp2, ui::Control::Circle33},
    {ui::Control::Label_SchedTarg3, ui::Control::Edit_schedTarg3, ui::Control::Label_SchedTemp3, ui::Control::Edit_schedTemp3, ui::Control::Circle34},
    {ui::Control::Label_SchedTarg4, ui::Control::Edit_schedTarg4, ui::Control::Label_SchedTemp4, ui::Control::Edit_schedTemp4, ui::Control::Circle35},
    {ui::Control::Label_SchedTarg5, ui::Control::Edit_schedTarg5, ui::Control::Label_SchedTemp5, ui::Control::Edit_schedTemp5, ui::Control::Circle36},
    {ui::Control::Label_SchedTarg6, ui::Control::Edit_schedTarg6, ui::Control::Label_SchedTemp6, ui::Control::Edit_schedTemp6, ui::Control::Circle37},
    // clang-format on
}};

// The main page's motion buttons that are disabled while a schedule runs
// (EMERGENCY stays: it stops the run too).
inline constexpr std::array<ui::Control, 5> motionButtonsLockedByRun{
    ui::Control::Button_start, ui::Control::Button_stop, ui::Control::Button_reset,
    ui::Control::Button_jogInc, ui::Control::Button_jogDec};

// The other controls disabled while a schedule runs, so that neither the
// schedule nor the target field changes under the run.
inline constexpr std::array<ui::Control, 8> controlsLockedByRun{
    ui::Control::Edit_target,           ui::Control::Button_addSchedule,
    ui::Control::Button_removeSchedule, ui::Control::Switch_schedLoop,
    ui::Control::Button_schedStart,     ui::Control::Button_saveSched,
    ui::Control::Button_openSched,      ui::Control::Button_clearSched};

constexpr bool lockedByRun(ui::Control c) {
    for (ui::Control b : motionButtonsLockedByRun)
        if (b == c) return true;
    return false;
}

}  // namespace selvane::form
