#include "form/identification_view.h"

#include "common/clock.h"
#include "form/info_text.h"

namespace selvane::form {

void DriveIdentification::showGearRatio(const std::string& text) {
    ctx_.view.setText(ui::Control::Edit_gearRatio, text);
}

void DriveIdentification::profileApplied() { profile_.applyDeviceProfile(); }

int32_t DriveIdentification::identifyDrive() {
    return drive::identifyDrive(ctx_.link, ctx_.identity, *this);
}

int32_t DriveIdentification::reconnectDrive() {
    const int32_t result = identifyDrive();
    if (result == drive::linkUnavailable) return 1;
    PollState& poll = ctx_.poll;
    if (result == 0) {
        poll.commLost = false;
        ctx_.view.setVisible(ui::Control::Label_connectionError, false);
        if (poll.reconnectFailures > 0) {
            ctx_.view.setTimerInterval(ui::TimerId::Timer1, 50);
            poll.reconnectFailures = 0;
        }
        buildInfoText(ctx_);
        reconnected_.run();
        return 0;
    }
    poll.commLost = true;
    if (poll.reconnectFailures < 5) {
        ++poll.reconnectFailures;
        ctx_.view.setText(ui::Control::Edit_position, " - - - ");
        drive::DeviceIdentity& id = ctx_.identity;
        id.modelIndex = -1;
        id.hwVersionText.clear();
        id.swVersionText.clear();
        id.gearRatio = -1;
        id.interfaceCode = -1;
        buildInfoText(ctx_);
        ctx_.view.processEvents();
    } else if (poll.reconnectFailures == 5) {
        // A drive that stays away is looked for less often.
        ctx_.view.setTimerInterval(ui::TimerId::Timer1, 750);
        ctx_.view.processEvents();
        sleepMs(10);
        ++poll.reconnectFailures;
    }
    return 1;
}

}  // namespace selvane::form
