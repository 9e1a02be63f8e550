#include "form/firmware_page.h"

#include <algorithm>
#include <chrono>

#include "common/clock.h"
#include "firmware/boot_request.h"
#include "firmware/image_file.h"
#include "firmware/serial_upload_port.h"
#include "i18n/messages.h"

namespace selvane::form {
namespace {

using C = ui::Control;

std::string_view rejectedText(firmware::ProblemKind kind) {
    switch (kind) {
        case firmware::ProblemKind::TooLarge: return resultTooLarge;
        case firmware::ProblemKind::BodyTooLong: return resultRecordTooLong;
        case firmware::ProblemKind::PastEnd: return resultCutShort;
        case firmware::ProblemKind::StrayBytes: return resultStrayBytes;
        case firmware::ProblemKind::NoEndRecord: return resultNoEndRecord;
        case firmware::ProblemKind::AfterEnd: return resultAfterEnd;
        case firmware::ProblemKind::NoRecord: break;
    }
    return resultNoRecord;
}

// The folder of a chosen file, where the chooser starts the next time.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

}  // namespace

FirmwarePage::FirmwarePage(FormContext& ctx, Connection& connection, Navigation& navigation)
    : ctx_(ctx),
      connection_(connection),
      pageView_(ctx, navigation),
      uploader_(pageView_, firmware::UploadTiming{}, [this](uint32_t ms) { pause(ms); }) {
    navigation.onPageLoad(page::firmware, [this] { prepareFirmwarePage(); });
    // However the window closes, an upload stops after its current record.
    ctx_.closing.add([this] { uploader_.requestStop(); });
}

void FirmwarePage::bind(Bindings& bindings) {
    bindings.on(C::Button_SelectFwFile, UiEvent::Click, [this] { Button_SelectFwFileClick(); });
    bindings.on(C::Button_bootMode, UiEvent::Click, [this] { Button_bootModeClick(); });
    bindings.on(C::Button_ProgramFirmware, UiEvent::Click,
                [this] { Button_ProgramFirmwareClick(); });
}

void FirmwarePage::prepareFirmwarePage() {
    ui::View& view = ctx_.view;
    view.setText(C::Label_ResultFirmware, "");
    const std::string file = view.text(C::Label_FwFile);
    const bool chosen = !file.empty() && file != firmwareFilePrompt;
    view.setVisible(C::Button_ProgramFirmware, chosen && connection_.connectFailed());
    view.setVisible(C::ProgressBar_Fw, false);
}

void FirmwarePage::Button_SelectFwFileClick() {
    // The chooser runs an event loop of its own.
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    ui::View& view = ctx_.view;
    view.setVisible(C::Button_ProgramFirmware, false);
    ui::FileDialog dialog;
    dialog.filter = firmwareFileFilter;
    const std::string current = view.text(C::Label_FwFile);
    if (current != firmwareFilePrompt) dialog.folder = folderOf(current);
    const std::optional<std::string> chosen = view.chooseOpenFile(dialog);
    if (!chosen) return;
    view.setText(C::Label_FwFile, *chosen);
    prepareFirmwarePage();
}

bool FirmwarePage::refusedDuringSchedule() {
    if (!ctx_.scheduleRunning) return false;
    ctx_.view.setText(C::Label_ResultFirmware, std::string(resultScheduleRunning));
    return true;
}

void FirmwarePage::Button_bootModeClick() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation || refusedDuringSchedule()) return;
    // The port is opened again with the connection page's choices.
    (void)connection_.connect();
    serial::SerialLink& link = ctx_.link.serial();
    // A drive that restarts may not answer properly: the result is not used.
    if (link.isOpen(serial::SerialLink::activePort)) {
        (void)firmware::sendBootRequest(link, ctx_.link.nodeId, ctx_.settings.bootCode);
        bootLoaderWaits_ = true;
    }
    connection_.setConnectFailed(true);
    prepareFirmwarePage();
    showBootNote();
}

void FirmwarePage::driveAnswered() {
    bootLoaderWaits_ = false;
    showBootNote();
}

void FirmwarePage::showBootNote() {
    const i18n::Language language = i18n::languageOf(ctx_.italianLanguage);
    ctx_.view.setText(
        C::Label_bootNote,
        bootLoaderWaits_ ? i18n::message(language, i18n::Message::bootLoaderWaits) : std::string());
    ctx_.view.setVisible(C::Label_bootNote, bootLoaderWaits_);
}

void FirmwarePage::Button_ProgramFirmwareClick() {
    // A second press while the records go out arrives during the upload's
    // event processing and finds the operation held.
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation || refusedDuringSchedule()) return;
    (void)connection_.connect();
    // The whole image is read and checked before the line is switched: a file
    // that cannot be read or sent leaves the line as the connection set it.
    const firmware::LoadedImage image = firmware::loadImage(ctx_.view.text(C::Label_FwFile));
    const firmware::LineChoice line{
        Connection::baudRates[static_cast<std::size_t>(chosenBaudIndex(ctx_.view))],
        static_cast<serial::Parity>(connection_.parityIndex())};
    firmware::SerialUploadPort port(ctx_.link.serial(), line, ctx_.link.nodeId);
    lastUpload_ = uploader_.upload(image, port);
    // The full reason does not fit the result line.
    if (lastUpload_.outcome == firmware::UploadOutcome::Rejected)
        ctx_.view.setText(C::Label_ResultFirmware,
                          std::string(rejectedText(image.scan.problems.front().kind)));
    // A drive that took the image but answers no Modbus is one for the
    // firmware page: Upload stays offered, as after a failed search.
    if (lastUpload_.outcome == firmware::UploadOutcome::NotBack) connection_.setConnectFailed(true);
    // A drive that answers again has left its boot loader.
    if (lastUpload_.outcome == firmware::UploadOutcome::Ok) driveAnswered();
}

bool FirmwarePage::mayClose() {
    if (!uploader_.running() || !pageView_.locked()) return true;
    if (!ctx_.view.confirm(closeDuringUploadQuestion)) return false;
    uploader_.requestStop();
    return true;
}

void FirmwarePage::pause(uint32_t ms) {
    if (ctx_.settings.firmwarePause) {
        ctx_.settings.firmwarePause(ms);
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (!ctx_.closed()) {
        ctx_.view.processEvents();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        sleepMs(static_cast<uint32_t>(std::min<long long>(left, 10)));
    }
}

void FirmwarePage::PageView::setProgress(int value) {
    ctx_.view.setVisible(C::ProgressBar_Fw, true);
    ctx_.view.setValue(C::ProgressBar_Fw, value);
}

void FirmwarePage::PageView::setResultText(std::string_view text) {
    ctx_.view.setText(C::Label_ResultFirmware, std::string(text));
}

void FirmwarePage::PageView::setPageLocked(bool locked) {
    locked_ = locked;
    ui::View& view = ctx_.view;
    view.setVisible(C::Button_back, !locked);
    view.setVisible(C::Button_home, !locked);
    // FIRMWARE comes back with the next page change only.
    if (locked) view.setVisible(C::Button_Fw, false);
    view.setEnabled(C::Button_SelectFwFile, !locked);
    view.setEnabled(C::Button_bootMode, !locked);
}

void FirmwarePage::PageView::processEvents() { ctx_.view.processEvents(); }

void FirmwarePage::PageView::showConnectionPage() { navigation_.goToPage(page::connection); }

}  // namespace selvane::form
