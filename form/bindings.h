#pragma once
// Which handler of the window logic each event of a control (or timer) runs.
// Every part of the logic registers its own handlers here; the window connects
// its widgets' signals from this list, so a new part adds handlers without
// touching the window.
#include <functional>
#include <vector>

#include "ui/control.h"
#include "ui/view.h"

namespace selvane::form {

// MouseDown and MouseUp are the left button going down and coming up over a
// control (the release reaches the control that got the press, wherever the
// pointer is then); Switch is the user flipping a switch. EnterKeyDown and
// EnterKeyUp are the Enter key (either Enter key, whatever the shift state)
// going down and coming up in an edit field; Exit is a field losing the
// focus; ClosePopup is a selector's drop-down list closing, with or without a
// change of item; EscapeKey is the Esc key pressed anywhere in the window
// (bound to Form1).
enum class UiEvent : unsigned char {
    Click,
    MouseEnter,
    MouseLeave,
    MouseMove,
    MouseDown,
    MouseUp,
    Switch,
    EnterKeyDown,
    EnterKeyUp,
    Exit,
    ClosePopup,
    EscapeKey
};

using Handler = std::function<void()>;

struct ControlBinding {
    ui::Control control;
    UiEvent event;
    Handler handler;
};

struct TimerBinding {
    ui::TimerId timer;
    Handler handler;
};

class Bindings {
public:
    void on(ui::Control control, UiEvent event, Handler handler) {
        controls_.push_back({control, event, std::move(handler)});
    }
    void onTimer(ui::TimerId timer, Handler handler) {
        timers_.push_back({timer, std::move(handler)});
    }
    const std::vector<ControlBinding>& controls() const { return controls_; }
    const std::vector<TimerBinding>& timers() const { return timers_; }

private:
    std::vector<ControlBinding> controls_;
    std::vector<TimerBinding> timers_;
};

}  // namespace selvane::form
