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
// A record counts as taken only when exactly one answer came for it: after it
// left the port and before the next record goes out. Each answer is
// therefore followed by a look at the line, which must stay quiet:
//
// - after every answer for answerSettleMs: a second answer sent straight
//   after the first is there within one character time (1.15 ms at 9600
//   baud, 11 bits a character);
// - after a time-out and its resend, and after the end record, for as long
//   as an answer to the record could still come (lateAnswerWindowMs): the
//   answer read may be the first copy's, late, with the resend's own still
//   on its way; and the end record has no next record to show up a second
//   answer.
//
// A byte in that time means the boot loader answered out of step (a late
// answer, a second answer to one record): the upload stops there with
// answeredOutOfStep, because from then on no answer could be told apart from
// the one before it.
//
// When every record was taken the drive restarts into its new firmware; the
// upload is complete only when the drive answers its identification again at
// the connection's line.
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

#include "common/result.h"
#include "firmware/image_file.h"

namespace selvane::firmware {

// The result line's texts (the same in every language; the nine leading
// blanks centre them in the label).
inline constexpr std::string_view resultSelectFile = "         Select file !";
inline constexpr std::string_view resultNoFile = "         No file !";
inline constexpr std::string_view resultError = "         E R R O R !";
inline constexpr std::string_view resultOk = "         OK ";
// Every record was taken, but the drive does not answer afterwards.
inline constexpr std::string_view resultNotBack = "         No answer after upload !";

// The upload's own result code, beside the handshake codes of the port table:
// a byte came when no answer was due.
inline constexpr int32_t answeredOutOfStep = 0x400;

// The handshake read gives up after 251 ms (the port's one-byte read time-out).
inline constexpr uint32_t handshakeTimeoutMs = 251;
// After each answer the line stays quiet this long before the next record:
// more than two characters at 9600 baud with parity (2 x 1.15 ms).
inline constexpr uint32_t answerSettleMs = 3;
// The time a record of the given size takes on the boot loader's line: 11
// bits a byte (start, 8 data, parity, stop) at 9600 baud, rounded up.
uint32_t bootLineTimeMs(std::size_t bytes);
// How long an answer to a record that was sent again, or to the end record,
// could still arrive: the first copy's answer is taken up to two read
// time-outs and the resend's time on the line after that copy left (later,
// the resend's read would have timed out), so a boot loader as late with
// every record answers the resend up to that long after it left; 10 ms more
// for the line and the scheduler. For a record of 256 bytes: 2 x 251 + 294 +
// 10 = 806 ms.
uint32_t lateAnswerWindowMs(std::size_t recordBytes);
// Identification attempts after the upload before the drive counts as not
// answering (each failed one costs two reply time-outs, about half a second).
inline constexpr int driveBackAttempts = 3;

// Whether the drive answers again after the upload.
struct DriveAnswer {
    bool answered = false;
    std::string softwareVersion;  // as the identification shows it ("1.6")
    int32_t result = 0;           // the identification's result when it did not answer
    std::string why;              // that result in words
};

// The serial side of the upload. Codes as the port table gives them: 0 for
// success; writeRaw non-zero on failure; readHandshake 0 ('$', or '?' and one
// more byte), 100 (the read failed), 0x200 (nothing within the read
// time-out), 0x300 (any other byte).
class UploadPort {
public:
    virtual ~UploadPort() = default;
    // 9600 baud, 8 data bits, even parity, one stop bit: the boot loader's
    // line. What arrived before belongs to no record and is discarded.
    virtual void useBootLoaderLine() = 0;
    // Back to the baud rate and parity the connection chose.
    virtual void restoreLine() = 0;
    virtual Result writeRaw(std::span<const uint8_t> bytes) = 0;
    virtual Result readHandshake() = 0;
    // Watches the line for ms without reading it: 0 when no byte came (and
    // none was waiting), answeredOutOfStep when one did, 100 when the port
    // failed.
    virtual Result lineQuiet(uint32_t ms) = 0;
    // At the connection's line, after restoreLine: one attempt to identify
    // the drive.
    virtual DriveAnswer driveAnswers() = 0;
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
    Ok,        // every record acknowledged, and the drive answers again
    NotBack,   // every record acknowledged, but the drive does not answer afterwards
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
    DriveAnswer drive;             // Ok and NotBack: the drive after the upload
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
    // The line must stay quiet for ms; the interface processes its events
    // between slices of it (the link is not held then).
    int32_t awaitQuiet(UploadPort& port, uint32_t ms);
    DriveAnswer awaitDrive(UploadPort& port);
    void pause(uint32_t ms);

    UploadView& view_;
    UploadTiming timing_;
    Sleeper sleeper_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
};

}  // namespace selvane::firmware
