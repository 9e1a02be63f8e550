#include "form/device_profile.h"

#include "drive/command_word.h"
#include "drive/device_profile.h"
#include "drive/status_display.h"

namespace selvane::form {

using C = ui::Control;

void DeviceProfile::applyDeviceProfile() {
    ui::View& view = ctx_.view;
    const drive::DeviceIdentity& id = ctx_.identity;
    const drive::ProfileView shown = drive::profileView(id);

    authority_.applySerialControl();
    // The masks and the temperature row belong to a known layout; any other
    // value leaves them as they are.
    if (id.deviceProfile == 0 || id.deviceProfile == 1) {
        ctx_.commands.masks = drive::commandMasksFor(id.deviceProfile);
        status_.setInvalidParamMasks(drive::invalidParamMasksFor(id.deviceProfile));
    }
    if (shown.twoTemperatures) {
        // Two temperatures share the row, the motor field taking half the
        // value width (the window layout's), less the gap between them.
        const int valueWidth = layout_.metrics().valueWidth;
        ui::Rect motor = view.geometry(C::Edit_TempMot);
        motor.width = *shown.twoTemperatures ? valueWidth / 2 - 1 : valueWidth;
        view.setGeometry(C::Edit_TempMot, motor);
    }
    for (const auto& [control, visible] : shown.visibility) view.setVisible(control, visible);
    for (C b : drive::motionButtons()) view.setEnabled(b, authority_.motionButtonEnabled(b));
    languages_.applyLanguage();
}

}  // namespace selvane::form
