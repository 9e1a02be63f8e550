#pragma once
// The status and alarm display of the main and details pages. For now it
// blinks the alarm banner.
#include "form/bindings.h"
#include "form/form_context.h"

namespace selvane::form {

class StatusDisplay {
public:
    explicit StatusDisplay(FormContext& ctx) : ctx_(ctx) {}
    void bind(Bindings& bindings);

    // The alarm banner changes visibility at every tick (500 ms).
    void Timer3Timer();

private:
    FormContext& ctx_;
};

}  // namespace selvane::form
