#include "form/command_authority.h"

#include "common/clock.h"
#include "drive/results.h"
#include "form/schedule_controls.h"

namespace selvane::form {
namespace {

using C = ui::Control;

// The motion buttons of the main page (the details page's reset button
// follows the device profile only).
constexpr C kMainPageMotionButtons[] = {C::Button_jogInc, C::Button_jogDec, C::Button_emergency,
                                        C::Button_start,  C::Button_stop,   C::Button_reset};

// How long a refused flip stays on screen before the switch goes back.
constexpr uint32_t switchBackMs = 200;

}  // namespace

void CommandAuthority::bind(Bindings& bindings) {
    bindings.on(C::Switch_ModBus, UiEvent::Switch, [this] { Switch_ModBusSwitch(); });
}

void CommandAuthority::showSwitch(bool on) {
    // Never under the link: changing a widget may deliver its event at once.
    changingSwitch_ = true;
    ctx_.view.setChecked(C::Switch_ModBus, on);
    changingSwitch_ = false;
}

void CommandAuthority::applySerialControl() {
    if (ctx_.identity.interfaceCode == 0) serialControl_ = true;
    showSwitch(serialControl_);
    for (C b : kMainPageMotionButtons) ctx_.view.setEnabled(b, motionButtonEnabled(b));
}

bool CommandAuthority::motionButtonEnabled(C button) const {
    return serialControl_ && !(ctx_.scheduleRunning && lockedByRun(button));
}

Result CommandAuthority::readSerialControl() {
    if (!ctx_.link.portOpen()) return drive::portNotOpen;
    int32_t value = 0;
    const int32_t result = ctx_.link.read(drive::Reg::serialControl, value);
    if (result != 0) return result;
    serialControl_ = (value & 2) != 0;
    applySerialControl();
    return result;
}

Result CommandAuthority::writeSerialControl() {
    if (!ctx_.link.portOpen()) return drive::portNotOpen;
    const int32_t interfaceCode = ctx_.identity.interfaceCode;
    if (interfaceCode == 0 || interfaceCode == -1) {
        serialControl_ = true;
        return 0;
    }
    const int32_t result = ctx_.link.write(drive::Reg::serialControl, serialControl_ ? 2 : 0);
    if (result == 0) {
        applySerialControl();
        return result;
    }
    // The drive did not take it: the flip stays on screen a moment, then the
    // switch goes back. The window stays alive meanwhile.
    const uint32_t until = nowMs() + switchBackMs;
    while (!ctx_.closed() && static_cast<int32_t>(until - nowMs()) > 0) {
        ctx_.view.processEvents();
        sleepMs(1);
    }
    serialControl_ = !serialControl_;
    showSwitch(serialControl_);
    return result;
}

void CommandAuthority::Switch_ModBusSwitch() {
    if (changingSwitch_ || ctx_.closed()) return;
    const bool wanted = ctx_.view.checked(C::Switch_ModBus);
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) {
        // Another operation talks to the drive: nothing is asked, and the
        // switch shows the authority as it is.
        showSwitch(serialControl_);
        return;
    }
    serialControl_ = wanted;
    // A refused write puts the switch back by itself; the read-back then shows
    // what the drive holds, and one that fails leaves the switch as it is.
    (void)writeSerialControl();
    (void)readSerialControl();
}

}  // namespace selvane::form
