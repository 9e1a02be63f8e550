#pragma once
// Once the port of a drive is closed on purpose (BACK, the connection page,
// a new connection attempt), nothing of that drive stays on the pages: no
// alarm banner, no indicator colour, no live value, no model line or drive
// information, no alarm history. A drive that is lost while its port stays
// open is another matter: its pages show the loss (grey, " - - - ").
#include "form/form_context.h"
#include "form/status_display.h"

namespace selvane::form {

void forgetDrive(FormContext& ctx, StatusDisplay& status);

}  // namespace selvane::form
