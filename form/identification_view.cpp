#include "common/clock.h"
#include "form/main_form.h"
#include "i18n/texts.h"

namespace selvane::ui {

void MainForm::showGearRatio(const std::string& text) {
    view.setText(Control::Edit_gearRatio, text);
}

void MainForm::profileApplied() { applyDeviceProfile(); }

void MainForm::applyDeviceProfile() {
    // The register map already holds the drive's layout; the pages follow it.
    applyLanguage();
}

int32_t MainForm::identifyDrive() { return drive::identifyDrive(link, identity, *this); }

void MainForm::buildInfoText() {
    const i18n::InfoLabels& labels = i18n::infoLabels(i18n::languageOf(italianLanguage));
    const drive::InfoText info =
        drive::buildInfoText(identity, {labels.model, labels.gearRatio, labels.fieldbus});
    identity.modelLine = info.modelLine;
    view.setText(Control::Text_infoShort, info.modelLine);
    view.setText(Control::Text_info, info.text);
    view.setVisible(Control::Text_infoShort, true);
}

int32_t MainForm::reconnectDrive() {
    if (identifyDrive() == 0) {
        poll.commLost = false;
        view.setVisible(Control::Label_connectionError, false);
        if (poll.reconnectFailures > 0) {
            view.setTimerInterval(TimerId::Timer1, 50);
            poll.reconnectFailures = 0;
        }
        buildInfoText();
        return 0;
    }
    poll.commLost = true;
    if (poll.reconnectFailures < 5) {
        ++poll.reconnectFailures;
        view.setText(Control::Edit_position, " - - - ");
        identity.modelIndex = -1;
        identity.hwVersionText.clear();
        identity.swVersionText.clear();
        identity.gearRatio = -1;
        identity.interfaceCode = -1;
        buildInfoText();
        view.processEvents();
    } else if (poll.reconnectFailures == 5) {
        // A drive that stays away is looked for less often.
        view.setTimerInterval(TimerId::Timer1, 750);
        view.processEvents();
        sleepMs(10);
        ++poll.reconnectFailures;
    }
    return 1;
}

}  // namespace selvane::ui
