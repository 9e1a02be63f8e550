#pragma once
// The firmware upload: the records of a checked image sent one by one to the
// drive's boot loader, each answered by a handshake byte.
//
// Per record: write it, read the handshake, let the interface process its
// events. A boot loader that stays silent (0x200) gets the same record once
// more, and its second answer decides. Any failed write or unacceptable
// handshake ends the transfer; nothing else is retried. The progress after
// each record is trunc(pos × (100.0 / size)), pos being the offset of the
// record's last byte; at the end the bar stands at 100 for a second, then the
// result line tells how it went, and the line is put back to the connection's
// settings whatever happened.
//
// The port, the page and the clock come in through the small interfaces
// below, so the window, the command-line tool and the tests drive the same
// loop.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "firmware/image_file.h"

namespace selvane::firmware {

// The result line's texts (the same in every language; the nine leading
// blanks centre them in the label).
inline constexpr std::string_view resultSelectFile = "         Select file !";
inline constexpr std::string_view resultNoFile = "         No file !";
inline constexpr std::string_view resultError = "         E R R O R !";
inline constexpr std::string_view resultOk = "         OK ";

// The serial side of the upload. Codes as the port table gives them: 0 for
// success; writeRaw non-zero on failure; readHandshake 0 ('$', or '?' and one
// more byte), 100 (the read failed), 0x200 (nothing within the read
// time-out), 0x300 (any other byte).
class UploadPort {
public:
    virtual ~UploadPort() = default;
    // 9600 baud, 8 data bits, even parity, one stop bit: the boot loader's line.
    virtual void useBootLoaderLine() = 0;
    // Back to the baud rate and parity the connection chose.
    virtual void restoreLine() = 0;
    virtual int32_t writeRaw(std::span<const uint8_t> bytes) = 0;
    virtual int32_t readHandshake() = 0;
};

// The firmware page as the upload sees it.
class UploadView {
public:
    virtual ~UploadView() = default;
    // The progress bar, shown, at the value (0..100).
    virtual void setProgress(int value) = 0;
    virtual void setResultText(std::string_view text) = 0;
    // While locked, the page cannot be left (BACK, HOME and FIRMWARE hidden)
    // and no new file or boot request can be chosen. Unlocking shows BACK and
    // HOME again; FIRMWARE stays hidden until the next page change.
    virtual void setPageLocked(bool locked) = 0;
    // Lets the interface process its pending events (never called while the
    // link lock is held).
    virtual void processEvents() = 0;
    // After a successful upload: the connection page, which closes the port.
    virtual void showConnectionPage() = 0;
};

// The pauses of the page: the full bar, before the error text, before the
// connection page. The command-line tool sets them to zero.
struct UploadTiming {
    uint32_t fullBarMs = 1000;
    uint32_t errorPauseMs = 50;
    uint32_t okPauseMs = 4000;
};

enum class UploadOutcome {
    Ok,        // every record acknowledged
    Failed,    // a write or a handshake failed; the rest was not sent
    Stopped,   // a stop was asked for; the records after the current one were not sent
    NoFile,    // the file could not be opened or read; nothing sent
    Rejected,  // the image has a problem; nothing sent, the line untouched
    Busy,      // an upload was already running; this one did nothing
};

struct UploadReport {
    UploadOutcome outcome = UploadOutcome::Failed;
    int32_t result = 0;  // the code that ended the transfer; 0 when every record was acknowledged
    std::size_t records = 0;       // records in the image
    std::size_t acknowledged = 0;  // records whose handshake was accepted
    std::size_t writes = 0;        // record writes, resends included
    std::size_t resends = 0;
    std::size_t failedRecord = 0;  // index of the record that failed (Failed only)
    std::string reason;            // Rejected: what is wrong with the image
};

// The progress value for a record ending at pos of an image of size bytes:
// pos times the double factor 100.0 / size, truncated. This is not the same
// as exact integer division: the factor is rounded, so 97 of 194 gives 49,
// where 9700 / 194 would give 50.
int progressPercent(std::size_t pos, std::size_t size);

// One line for a technician: what ended the upload.
std::string describeUpload(const UploadReport& report);

class Uploader {
public:
    using Sleeper = std::function<void(uint32_t ms)>;
    explicit Uploader(UploadView& view, UploadTiming timing = {}, Sleeper sleeper = {});

    // Sends the image. Nothing is sent, and the line is not touched, when the
    // file could not be read (NoFile) or the image has a problem (Rejected,
    // the problem shown on the result line). A call made while an upload runs
    // (a second press delivered during the event processing) returns Busy at
    // once and changes nothing.
    UploadReport upload(const LoadedImage& image, UploadPort& port);

    // Reads the file and sends it.
    UploadReport uploadFile(const std::string& path, UploadPort& port);

    bool running() const { return running_.load(); }
    // Asks the running upload to stop after the current record (the window
    // is being closed). Safe from any thread.
    void requestStop() { stop_.store(true); }

private:
    UploadReport send(const LoadedImage& image, UploadPort& port);
    void pause(uint32_t ms);

    UploadView& view_;
    UploadTiming timing_;
    Sleeper sleeper_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
};

}  // namespace selvane::firmware
