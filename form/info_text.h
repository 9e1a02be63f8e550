#pragma once
#include "form/form_context.h"

namespace selvane::form {

// The model line (Text_infoShort) and the information block of the details
// page (Text_info) from the identity, in the current language. The model line
// is shown on every page but the connection page, which keeps it hidden (no
// drive is connected there).
void buildInfoText(FormContext& ctx);

}  // namespace selvane::form
