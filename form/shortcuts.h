#pragma once
// Keys that act on the whole window. Esc is STOP whenever the main page is
// shown and the serial link has command authority: it sends the same stop
// pulse as the STOP button, and does nothing anywhere else.
#include "form/bindings.h"
#include "form/command_authority.h"
#include "form/form_context.h"
#include "form/motion_buttons.h"

namespace selvane::form {

class Shortcuts {
public:
    Shortcuts(FormContext& ctx, MotionButtons& motion, CommandAuthority& authority)
        : ctx_(ctx), motion_(motion), authority_(authority) {}
    void bind(Bindings& bindings);

    void Form1EscapeKey();

private:
    FormContext& ctx_;
    MotionButtons& motion_;
    CommandAuthority& authority_;
};

}  // namespace selvane::form
