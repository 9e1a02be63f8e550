#pragma once
// What the window says about the motion commands, on the main page over the
// status box (in red) and at the head of the status line on every page: a
// stop, emergency or jog release that the drive has not confirmed and that
// is being sent again ("STOP not confirmed by the drive, retrying"), else the
// last command of the buttons that the drive did not confirm ("START not
// confirmed by the drive"); nothing once the drive confirmed what was sent.
#include <string>

#include "common/result.h"
#include "form/form_context.h"

namespace selvane::form {

class MotionAlert {
public:
    explicit MotionAlert(FormContext& ctx) : ctx_(ctx) {}

    // A command of the buttons other than the stopping ones (whose failure
    // stays pending instead) ended with this result: a failure is said until
    // the next command that the drive confirms.
    void commandEnded(const std::string& command, Result result);
    // The words now, in the window's language; empty when there is nothing
    // to say.
    std::string text() const;
    // Shows them on the main page (hidden when there is nothing to say).
    void show();

private:
    FormContext& ctx_;
    std::string failedCommand_;
};

}  // namespace selvane::form
