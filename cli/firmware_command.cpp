#include "cli/firmware_command.h"

#include <cstdio>
#include <ostream>

#include "cli/cli_line_driver.h"
#include "cli/command_words.h"
#include "common/clock.h"
#include "drive/identification.h"
#include "firmware/boot_request.h"
#include "firmware/image_file.h"
#include "firmware/serial_upload_port.h"
#include "firmware/upload.h"
#include "modbus/result_text.h"
#include "serial/open_line.h"

namespace selvane::cli {
namespace {

std::string lineText(const CliOptions& o) {
    return std::to_string(o.baud) + " baud, " + std::string(serial::parityName(o.parity)) +
           " parity";
}

// The upload's progress on the terminal: a bar redrawn in place when standard
// output is a terminal, otherwise one line per new percentage. 100 % is shown
// only when every record was acknowledged.
class ProgressView final : public firmware::UploadView {
public:
    ProgressView(std::ostream& out, bool terminal, const std::atomic<bool>* interrupted)
        : out_(out), terminal_(terminal), interrupted_(interrupted) {}
    void attach(firmware::Uploader& uploader) { uploader_ = &uploader; }

    void setProgress(int value) override {
        if (value < 100) show(value);
    }
    void setResultText(std::string_view text) override {
        // Every record taken, whether or not the drive answers afterwards.
        const bool taken = text == firmware::resultOk || text == firmware::resultNotBack;
        if (taken) show(100);
        // The bar's line ends with the upload's result.
        if ((taken || text == firmware::resultError) && terminal_ && shown_ >= 0)
            out_ << '\n' << std::flush;
    }
    void setPageLocked(bool) override {}
    void processEvents() override {
        // Ctrl-C: the upload stops after the record just acknowledged.
        if (interrupted_ != nullptr && interrupted_->load() && uploader_ != nullptr)
            uploader_->requestStop();
    }
    void showConnectionPage() override {}

private:
    void show(int value) {
        if (value == shown_) return;
        shown_ = value;
        if (!terminal_) {
            out_ << value << " %\n" << std::flush;
            return;
        }
        constexpr int width = 40;
        const int filled = value * width / 100;
        out_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
             << std::string(static_cast<std::size_t>(width - filled), '.') << "] ";
        char percent[16];  // room for any int, though the value is 0..100
        std::snprintf(percent, sizeof percent, "%3d %%", value);
        out_ << percent << std::flush;
    }

    std::ostream& out_;
    bool terminal_;
    const std::atomic<bool>* interrupted_;
    firmware::Uploader* uploader_ = nullptr;
    int shown_ = -1;
};

// Reads a whole image; prints why when it cannot be read.
bool readImage(const std::string& file, firmware::LoadedImage& image, std::ostream& err) {
    image = firmware::loadImage(file);
    if (image.status == firmware::LoadedImage::Status::Ok) return true;
    err << "cannot read " << file << " (missing, unreadable or not a regular file)\n";
    return false;
}

}  // namespace

bool readFirmwareWords(const CommandDef& self, const std::vector<std::string>& words, CliOptions& o,
                       std::string& error) {
    const std::string command(self.name);
    if (o.form == nullptr) {
        error = command + " needs " + subcommandList(self);
        return false;
    }
    if (words.size() < 2 || words[1].rfind("--", 0) == 0) {
        error = command + " " + words[0] + " needs a FILE";
        return false;
    }
    o.firmwareFile = words[1];
    // After the FILE, the options of either form; whether they apply to this
    // one is decided with the options before the command.
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string& w = words[i];
        const OptionDef* option = findCommandOption(self, w.substr(0, w.find('=')));
        std::string value;
        if (option == nullptr || !valueAfterFile(*option, words, i, value)) {
            error = option != nullptr && !option->isFlag()
                        ? w + " needs a value"
                        : "unexpected argument " + w + " after the FILE";
            return false;
        }
        if (!option->take(value, o, error)) return false;
    }
    return true;
}

int firmwareCheck(const std::string& file, std::ostream& out, std::ostream& err) {
    firmware::LoadedImage image;
    if (!readImage(file, image, err)) return 1;
    const firmware::ImageScan& scan = image.scan;
    out << "file " << file << ": " << scan.fileSize << " bytes\n"
        << "records " << scan.records.size() << '\n'
        << "bytes sent " << scan.recordBytes << '\n'
        << "bytes skipped " << scan.skippedBytes << '\n';
    for (const firmware::ImageProblem& p : scan.problems)
        out << "problem: " << firmware::describeProblem(p) << '\n';
    if (!scan.acceptable()) {
        err << "the image cannot be sent: " << scan.problems.size()
            << (scan.problems.size() == 1 ? " problem\n" : " problems\n");
        return 1;
    }
    return 0;
}

int firmwareUpload(const CliOptions& o, std::ostream& out, std::ostream& err,
                   const std::atomic<bool>* interrupted) {
    // Nothing goes out, not even the boot request, before the whole image is
    // known to be sendable: a bad image must never leave a drive in its boot
    // loader.
    firmware::LoadedImage image;
    if (!readImage(o.firmwareFile, image, err)) {
        err << "nothing was sent\n";
        return 1;
    }
    if (!image.scan.acceptable()) {
        for (const firmware::ImageProblem& p : image.scan.problems)
            err << "problem: " << firmware::describeProblem(p) << '\n';
        err << "nothing was sent\n";
        return 1;
    }

    CliLineDriver driver(o);
    serial::SerialLink link(driver);
    if (!openCommandLine(link, o, err)) return 1;
    if (o.boot) {
        // A drive that restarts may not answer properly: the upload goes on.
        const int32_t result = firmware::sendBootRequest(link, o.node, o.bootCode);
        if (result == 0) {
            out << "boot request " << o.bootCode.text() << ": answered\n";
        } else {
            err << "boot request " << o.bootCode.text() << ": "
                << modbus::describeResult(result, modbus::resultDetail(link.active()))
                << " (result " << hexCode(result) << "); uploading all the same\n";
        }
        sleepMs(bootRestartMs);
    }

    ProgressView view(out, o.terminal, interrupted);
    firmware::Uploader uploader(view, firmware::UploadTiming{0, 0, 0}, [](uint32_t) {});
    view.attach(uploader);
    firmware::SerialUploadPort port(link, {o.baud, o.parity}, o.node);
    const firmware::UploadReport report = uploader.upload(image, port);
    switch (report.outcome) {
        case firmware::UploadOutcome::Ok:
            out << firmware::describeUpload(report) << '\n'
                << "software version " << report.drive.softwareVersion << '\n';
            return 0;
        case firmware::UploadOutcome::NotBack:
            err << firmware::describeUpload(report) << '\n'
                << "the drive was asked at " << lineText(o) << ", node " << int{o.node}
                << "; it may be stuck in its boot loader: upload the image again\n";
            return exitNotBack;
        case firmware::UploadOutcome::Stopped:
            err << firmware::describeUpload(report) << '\n';
            return exitInterrupted;
        default: err << firmware::describeUpload(report) << '\n'; return 1;
    }
}

int firmwareCheckCommand(const CliOptions& o, std::ostream& out, std::ostream& err,
                         const std::atomic<bool>*) {
    return firmwareCheck(o.firmwareFile, out, err);
}

}  // namespace selvane::cli
