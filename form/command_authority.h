#pragma once
// Command authority over a drive that also has a fieldbus: bit 1 of the
// serial-control register says whether the serial link (1) or the fieldbus
// (0) commands the axis. The switch on the main page shows it and hands it
// over; the motion buttons work only while the serial link has it. A drive
// whose only link is the serial one always gives it the authority.
#include <cstdint>

#include "common/result.h"
#include "form/bindings.h"
#include "form/form_context.h"

namespace selvane::form {

class CommandAuthority {
public:
    explicit CommandAuthority(FormContext& ctx) : ctx_(ctx) {}
    void bind(Bindings& bindings);

    // Shows the authority on the switch and enables the six motion buttons of
    // the main page by it (a serial-only drive always has it).
    void applySerialControl();
    // Reads the register into the authority and shows it; a failed read
    // changes nothing. -1 with the port closed. Also used by the read-back of
    // the pages.
    Result readSerialControl();
    // Writes the authority to the register (2 for the serial link, 0 for the
    // fieldbus) and shows it. A serial-only or unidentified drive is not
    // written to. A failed write puts the switch back after 200 ms (the
    // authority keeps the value asked for until the next read).
    Result writeSerialControl();

    // The user flipped the switch: the drive is asked to hand the authority
    // over, and the switch ends showing what the drive holds. A flip while
    // another operation runs is undone on screen.
    void Switch_ModBusSwitch();

    bool serialControl() const { return serialControl_; }
    // Whether a motion button may be pressed: the serial link has the
    // authority, and a running schedule does not keep the button locked.
    bool motionButtonEnabled(ui::Control button) const;

private:
    // Puts the switch in a position; the switch event this may cause is the
    // program's own and writes nothing.
    void showSwitch(bool on);

    FormContext& ctx_;
    bool serialControl_ = false;
    bool changingSwitch_ = false;
};

}  // namespace selvane::form
