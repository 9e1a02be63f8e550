#include "form/identification_view.h"

#include "common/clock.h"
#include "form/info_text.h"
#include "form/live_fields.h"

namespace selvane::form {

void DriveIdentification::showGearRatio(const std::string& text) {
    ctx_.view.setText(ui::Control::Edit_gearRatio, text);
}

void DriveIdentification::profileApplied() { profile_.applyDeviceProfile(); }

Result DriveIdentification::identifyDrive() {
    const Result result = drive::identifyDrive(ctx_.link, ctx_.identity, *this);
    // The drive may have another setup than before (another drive, a
    // restart): the next command takes the option bits from its word.
    if (result.ok()) ctx_.commands.forgetOptions();
    return result;
}

Result DriveIdentification::reconnectDrive() {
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
        // The first write to a drive that answers again is what it has not
        // confirmed yet (a stop, an emergency, a jog release), before
        // anything else; one that fails stays pending for the next tick.
        if (ctx_.commands.pending() != 0) (void)ctx_.commands.deliverPending();
        reconnected_.run();
        return 0;
    }
    poll.commLost = true;
    ctx_.commands.driveLost();
    if (poll.reconnectFailures < 5) {
        ++poll.reconnectFailures;
        ctx_.view.setText(ui::Control::Edit_position, unknownValueText);
        showLiveValuesUnknown(ctx_.view);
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
