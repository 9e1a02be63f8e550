#pragma once
// The adaptation of the pages to the identified drive (run after every
// identification that decoded an identification word, once the link is free
// again). The register map itself is filled by the identification.
#include "form/form_context.h"
#include "form/languages.h"

namespace selvane::form {

class DeviceProfile {
public:
    DeviceProfile(FormContext& ctx, Languages& languages) : ctx_(ctx), languages_(languages) {}

    // So far only its last step: the texts are applied again, so that the
    // unit captions follow the model just identified. The rules that show or
    // hide the controls by layout, model and interface belong here too.
    void applyDeviceProfile();

private:
    [[maybe_unused]] FormContext& ctx_;  // for those rules
    Languages& languages_;
};

}  // namespace selvane::form
