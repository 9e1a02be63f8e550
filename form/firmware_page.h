#pragma once
// The firmware page (page 7): the technician chooses an image file, asks the
// drive to restart into its boot loader (Boot mode), and uploads the image
// record by record (Upload). The page also serves a drive that answers no
// Modbus at all: after a failed connection search Upload is offered without
// the boot request.
//
// The upload runs on the interface thread inside the Upload button's handler,
// as the one user operation of the moment: the interface processes its events
// after each record (never while the link is held), and any other operation
// that arrives meanwhile, a second press of Upload included, does nothing.
// The page cannot be left while the records go out.
#include <cstdint>
#include <string_view>

#include "firmware/upload.h"
#include "form/bindings.h"
#include "form/connection.h"
#include "form/form_context.h"
#include "form/navigation.h"

namespace selvane::form {

// The file chooser's filter, and the prompt the file label shows until a file
// is chosen.
inline constexpr const char* firmwareFileFilter = "Firmware files: (*.bin)|*.bin|All files|*.*";
inline constexpr const char* firmwareFilePrompt = "Select File";
// The result line when Upload or Boot mode is pressed while a schedule runs:
// the two would use the port together. Like the page's other results, the
// same in both languages.
inline constexpr std::string_view resultScheduleRunning = "         Schedule running !";
// The result line for an image that cannot be sent, by its first problem, in
// the page's short form (selvane-cli firmware check names the place).
inline constexpr std::string_view resultTooLarge = "         File too large !";
inline constexpr std::string_view resultRecordTooLong = "         Record too long !";
inline constexpr std::string_view resultCutShort = "         File cut short !";
inline constexpr std::string_view resultNoRecord = "         No record in file !";
inline constexpr std::string_view resultStrayBytes = "         Stray bytes in file !";
inline constexpr std::string_view resultNoEndRecord = "         No end record !";
inline constexpr std::string_view resultAfterEnd = "         Record after the end !";
// Asked when the window is closed while the records go out.
inline constexpr const char* closeDuringUploadQuestion =
    "A firmware upload is running. Stop it after the current record and close the window? "
    "The drive then keeps an incomplete firmware until it is given the whole image.";

class FirmwarePage {
public:
    FirmwarePage(FormContext& ctx, Connection& connection, Navigation& navigation);
    FirmwarePage(const FirmwarePage&) = delete;
    FirmwarePage& operator=(const FirmwarePage&) = delete;
    void bind(Bindings& bindings);

    // Run when the page is shown and after each file choice or boot request:
    // clears the result line, hides the bar, and offers Upload when a file is
    // chosen and no drive answered (a failed search or a boot request).
    void prepareFirmwarePage();
    void Button_SelectFwFileClick();
    void Button_bootModeClick();
    void Button_ProgramFirmwareClick();

    // True while an upload runs (from the press of Upload until its result).
    bool uploading() const { return uploader_.running(); }
    // The window is about to close. While the records go out it asks first;
    // true when it may close, and then the upload stops after the current
    // record. Afterwards (or without an upload) it closes without a question.
    bool mayClose();
    // What the last upload did (nothing sent: NoFile or Rejected).
    const firmware::UploadReport& lastUpload() const { return lastUpload_; }

    // After Boot mode the drive waits in its boot loader, answering no
    // Modbus: a note beside the button says so until the drive answers again
    // (an upload it took, or a connection that found it).
    bool bootLoaderWaits() const { return bootLoaderWaits_; }
    void driveAnswered();
    // The note in the window's language (after a language change too).
    void showBootNote();

private:
    // The page as the upload sees it.
    class PageView final : public firmware::UploadView {
    public:
        PageView(FormContext& ctx, Navigation& navigation) : ctx_(ctx), navigation_(navigation) {}
        void setProgress(int value) override;
        void setResultText(std::string_view text) override;
        void setPageLocked(bool locked) override;
        void processEvents() override;
        void showConnectionPage() override;
        bool locked() const { return locked_; }

    private:
        FormContext& ctx_;
        Navigation& navigation_;
        bool locked_ = false;
    };

    // The upload's pauses: the page keeps being drawn meanwhile (the link is
    // not held then); a closed window ends them.
    void pause(uint32_t ms);
    // Refuses, on the result line, while a schedule runs.
    bool refusedDuringSchedule();

    FormContext& ctx_;
    Connection& connection_;
    PageView pageView_;
    firmware::Uploader uploader_;
    firmware::UploadReport lastUpload_;
    bool bootLoaderWaits_ = false;
};

}  // namespace selvane::form
