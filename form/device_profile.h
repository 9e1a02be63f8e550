#pragma once
// The adaptation of the pages to the identified drive, run after every
// identification that decoded an identification word, once the link is free
// again (the register map itself is filled by the identification): the
// command and rejected-parameter masks of its layout, the controls its
// layout, model and interface have, the command authority, and the texts.
#include "form/command_authority.h"
#include "form/form_context.h"
#include "form/languages.h"
#include "form/status_display.h"
#include "form/window_layout.h"

namespace selvane::form {

class DeviceProfile {
public:
    DeviceProfile(FormContext& ctx, Languages& languages, const WindowLayout& layout,
                  StatusDisplay& status, CommandAuthority& authority)
        : ctx_(ctx),
          languages_(languages),
          layout_(layout),
          status_(status),
          authority_(authority) {}

    void applyDeviceProfile();

private:
    FormContext& ctx_;
    Languages& languages_;
    const WindowLayout& layout_;
    StatusDisplay& status_;
    CommandAuthority& authority_;
};

}  // namespace selvane::form
