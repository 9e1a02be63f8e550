#pragma once
// The status and alarm display of the main and details pages: the round
// indicators painted from the last status and alarm words, the red marks
// beside the parameters the drive rejected, the blinking alarm banner, and
// the dark grey of a drive that does not answer.
#include "drive/status_display.h"
#include "form/bindings.h"
#include "form/form_context.h"

namespace selvane::form {

class StatusDisplay {
public:
    explicit StatusDisplay(FormContext& ctx) : ctx_(ctx) {}
    void bind(Bindings& bindings);

    // Paints the indicators from the last status and alarm words (those of
    // the details page only while it is shown), starts or stops the banner,
    // then the parameter marks.
    void showStatus();
    // Each parameter mark is shown while the rejected-parameter mask has its
    // bit for the identified layout.
    void showInvalidParams();
    // The drive stopped answering: every indicator dark grey, no banner. The
    // parameter marks stay as they are.
    void showCommLost();
    // No drive: every indicator back to its clear white, no banner, no
    // parameter mark.
    void clearStatus();
    // The alarm banner changes visibility at every tick (500 ms).
    void Timer3Timer();

    // The bit of each parameter mark for the identified layout (filled by the
    // device profile; all 0, no mark, until a drive is identified).
    void setInvalidParamMasks(drive::InvalidParamMasks masks) { masks_ = std::move(masks); }

private:
    FormContext& ctx_;
    drive::InvalidParamMasks masks_;
};

}  // namespace selvane::form
