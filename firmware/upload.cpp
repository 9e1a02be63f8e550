#include "firmware/upload.h"

#include <algorithm>
#include <cstdio>

#include "common/clock.h"
#include "serial/serial_link.h"

namespace selvane::firmware {
namespace {

// Marks the uploader as running for the lifetime of one upload.
class RunningFlag {
public:
    explicit RunningFlag(std::atomic<bool>& flag) : flag_(flag) {}
    ~RunningFlag() { flag_.store(false); }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    std::atomic<bool>& flag_;
};

std::string hex(int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(code));
    return text;
}

}  // namespace

uint32_t bootLineTimeMs(std::size_t bytes) {
    constexpr uint64_t bitsPerByte = 11;
    constexpr uint64_t baud = 9600;
    return static_cast<uint32_t>((uint64_t{bytes} * bitsPerByte * 1000 + baud - 1) / baud);
}

uint32_t lateAnswerWindowMs(std::size_t recordBytes) {
    return 2 * handshakeTimeoutMs + bootLineTimeMs(recordBytes) + 10;
}

int progressPercent(std::size_t pos, std::size_t size) {
    if (size == 0) return 0;
    const double factor = 100.0 / static_cast<double>(size);
    return static_cast<int>(static_cast<double>(pos) * factor);
}

Uploader::Uploader(UploadView& view, UploadTiming timing, Sleeper sleeper)
    : view_(view), timing_(timing), sleeper_(std::move(sleeper)) {
    if (!sleeper_) sleeper_ = [](uint32_t ms) { sleepMs(ms); };
}

void Uploader::pause(uint32_t ms) {
    if (ms > 0) sleeper_(ms);
}

UploadReport Uploader::uploadFile(const std::string& path, UploadPort& port) {
    // A second press while an upload runs must not even read the file.
    if (running_.load()) {
        UploadReport busy;
        busy.outcome = UploadOutcome::Busy;
        return busy;
    }
    return upload(loadImage(path), port);
}

UploadReport Uploader::upload(const LoadedImage& image, UploadPort& port) {
    UploadReport report;
    if (running_.exchange(true)) {
        report.outcome = UploadOutcome::Busy;
        return report;
    }
    const RunningFlag running(running_);
    stop_.store(false);
    report.records = image.scan.records.size();

    if (image.status != LoadedImage::Status::Ok) {
        view_.setResultText(resultSelectFile);
        view_.setResultText(resultNoFile);
        report.outcome = UploadOutcome::NoFile;
        return report;
    }
    if (!image.scan.acceptable()) {
        report.reason = describeProblem(image.scan.problems.front());
        view_.setResultText(report.reason);
        report.outcome = UploadOutcome::Rejected;
        return report;
    }
    return send(image, port);
}

UploadReport Uploader::send(const LoadedImage& image, UploadPort& port) {
    UploadReport report;
    report.records = image.scan.records.size();
    const std::span<const uint8_t> bytes(image.bytes);

    port.useBootLoaderLine();
    view_.setResultText("");
    view_.setProgress(0);
    view_.setPageLocked(true);

    int32_t result = 0;
    bool stopped = false;
    for (std::size_t i = 0; i < image.scan.records.size() && result == 0; ++i) {
        if (stop_.load()) {
            stopped = true;
            break;
        }
        const ImageRecord& record = image.scan.records[i];
        const std::span<const uint8_t> sent = recordBytes(bytes, record);
        ++report.writes;
        result = port.writeRaw(sent);
        if (result == 0) {
            result = port.readHandshake();
            view_.processEvents();
            bool resent = false;
            if (result == serial::err::handshakeTimeout) {
                // Silence: the same record once more; its write result is not
                // looked at, the second answer decides.
                ++report.writes;
                ++report.resends;
                (void)port.writeRaw(sent);
                result = port.readHandshake();
                view_.processEvents();
                resent = true;
            }
            if (result == 0) {
                // The answer is this record's only if no other follows it.
                const bool last = i + 1 == image.scan.records.size();
                result = awaitQuiet(
                    port, resent || last ? lateAnswerWindowMs(record.size) : answerSettleMs);
                // A stop asked meanwhile may have closed the port (the window
                // closing): the upload stops, this record not counted.
                if (result != 0 && stop_.load()) {
                    stopped = true;
                    break;
                }
            }
            const int percent = progressPercent(record.lastByte(), image.bytes.size());
            view_.setProgress(percent);
            // With its sign, as the full bar's "100 %".
            view_.setResultText(std::to_string(percent) + " %");
        }
        if (result == 0)
            ++report.acknowledged;
        else
            report.failedRecord = i;
    }
    report.result = result;

    if (stopped) {
        // The window is closing: no full bar and no pauses.
        view_.setPageLocked(false);
        port.restoreLine();
        view_.setResultText(resultError);
        report.outcome = UploadOutcome::Stopped;
        return report;
    }

    view_.setProgress(100);
    view_.setResultText("100 %");
    view_.processEvents();
    pause(timing_.fullBarMs);
    // The line goes back before the result is shown, so it is the
    // connection's again whatever the view does next.
    port.restoreLine();

    if (result != 0 || report.acknowledged != report.records) {
        view_.setPageLocked(false);
        pause(timing_.errorPauseMs);
        view_.setResultText(resultError);
        report.outcome = UploadOutcome::Failed;
        return report;
    }
    // The page stays locked while the drive is asked whether it is back.
    report.drive = awaitDrive(port);
    view_.setPageLocked(false);
    if (!report.drive.answered) {
        view_.setResultText(resultNotBack);
        report.outcome = UploadOutcome::NotBack;
        return report;
    }
    view_.setResultText(resultOk);
    view_.processEvents();
    pause(timing_.okPauseMs);
    view_.showConnectionPage();
    report.outcome = UploadOutcome::Ok;
    return report;
}

int32_t Uploader::awaitQuiet(UploadPort& port, uint32_t ms) {
    // A watch of most of a second would freeze the window: the interface
    // processes its events between slices of it (a byte that comes meanwhile
    // is still waiting when the next slice begins).
    constexpr uint32_t slice = 100;
    while (true) {
        const uint32_t now = std::min(ms, slice);
        const int32_t result = port.lineQuiet(now);
        ms -= now;
        if (result != 0 || ms == 0) return result;
        view_.processEvents();
    }
}

DriveAnswer Uploader::awaitDrive(UploadPort& port) {
    DriveAnswer answer;
    for (int attempt = 0; attempt < driveBackAttempts; ++attempt) {
        if (attempt > 0) {
            view_.processEvents();
            if (stop_.load()) break;  // the window is closing
        }
        answer = port.driveAnswers();
        if (answer.answered) break;
    }
    return answer;
}

std::string describeUpload(const UploadReport& r) {
    const std::string counted = std::to_string(r.acknowledged) + " of " +
                                std::to_string(r.records) + " records acknowledged";
    switch (r.outcome) {
        case UploadOutcome::Ok: return "Upload complete: " + counted;
        case UploadOutcome::NotBack:
            return "Upload taken (" + counted +
                   "), but the drive does not answer afterwards: " + r.drive.why + " (result " +
                   hex(r.drive.result) + ")";
        case UploadOutcome::Stopped: return "Upload stopped: " + counted;
        case UploadOutcome::NoFile: return "The file cannot be opened or read; nothing was sent";
        case UploadOutcome::Rejected: return r.reason + "; nothing was sent";
        case UploadOutcome::Busy: return "An upload is already running";
        case UploadOutcome::Failed: break;
    }
    std::string why;
    switch (r.result) {
        case serial::err::handshakeTimeout:
            why = "the boot loader did not answer, not even to the record sent again";
            break;
        case serial::err::handshakeWrongByte: why = "the boot loader refused it"; break;
        case serial::err::handshakeReadFailed:
            why = "reading the boot loader's answer failed";
            break;
        case answeredOutOfStep:
            why = "the boot loader answered out of step, late or twice to one record";
            break;
        default:
            why = r.result >= serial::err::writeRaw ? "writing to the port failed"
                                                    : "code " + hex(r.result);
    }
    return "Upload failed at record " + std::to_string(r.failedRecord + 1) + " of " +
           std::to_string(r.records) + ": " + why + " (" + hex(r.result) + "); " + counted;
}

}  // namespace selvane::firmware
