#include "form/device_profile.h"

namespace selvane::form {

void DeviceProfile::applyDeviceProfile() { languages_.applyLanguage(); }

}  // namespace selvane::form
