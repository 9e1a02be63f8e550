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

    // Ends by applying the texts again, so that the unit captions follow the
    // model just identified.
    void applyDeviceProfile();

private:
    [[maybe_unused]] FormContext& ctx_;
    Languages& languages_;
};

}  // namespace selvane::form
