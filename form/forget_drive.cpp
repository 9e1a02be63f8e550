#include "form/forget_drive.h"

namespace selvane::form {
namespace {

using C = ui::Control;

constexpr uint32_t kBlack = 0xFF000000;

// The values the polling and the page reads put on the main page.
constexpr C kLiveFields[] = {C::Edit_position, C::Edit_target,  C::Edit_speed,
                             C::Edit_current,  C::Edit_TempMot, C::Edit_TempElt};

}  // namespace

void forgetDrive(FormContext& ctx, StatusDisplay& status) {
    status.clearStatus();
    for (C field : kLiveFields) ctx.view.setText(field, "");
    ctx.view.setVisible(C::Circle38, false);

    // The identity of no drive, as after a drive that stayed away: the
    // register layout stays (a port opened again without identification is
    // read by it), the model and what depends on it go.
    drive::DeviceIdentity& id = ctx.identity;
    id.modelIndex = -1;
    id.hwVersionText.clear();
    id.swVersionText.clear();
    id.gearRatio = -1;
    id.interfaceCode = -1;
    id.modelLine.clear();
    ctx.view.setText(C::Text_infoShort, "");
    ctx.view.setFill(C::Text_infoShort, kBlack);
    ctx.view.setText(C::Text_info, "");
}

}  // namespace selvane::form
