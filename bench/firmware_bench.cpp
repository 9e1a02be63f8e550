// Firmware upload time against the simulated drive's boot loader over a
// pseudo-terminal. Prints figures; asserts nothing.
//
// The upload loop is the one the window's firmware page and selvane-cli use
// (Uploader over SerialUploadPort, the page's pauses left out): each answer
// followed by its look at the quiet line, the end record's long one, and the
// drive's identification afterwards. The boot
// loader's line is 9600 baud with even parity: 11 bits a byte, so an image's
// records cannot cross the line faster than bytes x 11 / 9600 seconds. With
// the simulator's line delay each record is answered only after its time on
// the line, as a real boot loader would; the figure over that limit is what
// the handshakes and the tool's own work cost.
//
//   firmware_bench [KIB]     image size in KiB, 64 by default
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/strict_int.h"
#include "firmware/image_builder.h"
#include "firmware/serial_upload_port.h"
#include "firmware/upload.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"

using namespace selvane;

namespace {

// Notes when the bar reaches 100: every record has had its answer.
class QuietView final : public firmware::UploadView {
public:
    void setProgress(int value) override {
        if (value == 100) recordsDone = std::chrono::steady_clock::now();
    }
    std::chrono::steady_clock::time_point recordsDone;
    void setResultText(std::string_view) override {}
    void setPageLocked(bool) override {}
    void processEvents() override {}
    void showConnectionPage() override {}
};

// One upload to a drive stuck in its boot loader; false when it failed.
bool uploadOnce(const std::vector<uint8_t>& bytes, bool lineDelay, const char* what) {
    sim::SimOptions o;
    o.bootFaults = sim::bootFaultBit(sim::BootFault::Stuck);
    o.lineDelay = lineDelay;
    o.replyDelayMs = 0;
    sim::SimulatedDrive drive(o);
    std::string error;
    if (!drive.start(&error)) {
        std::fprintf(stderr, "simulated drive: %s\n", error.c_str());
        return false;
    }
    serial::PosixPortDriver driver;
    serial::SerialLink link(driver);
    if (serial::openWithLine(link, drive.portPath(), 9600, serial::Parity::Even) != 0) {
        std::fprintf(stderr, "cannot open %s\n", drive.portPath().c_str());
        return false;
    }
    firmware::LoadedImage image;
    image.status = firmware::LoadedImage::Status::Ok;
    image.bytes = bytes;
    image.scan = firmware::scanImage(image.bytes);

    QuietView view;
    firmware::Uploader uploader(view, firmware::UploadTiming{0, 0, 0}, [](uint32_t) {});
    firmware::SerialUploadPort port(link, {9600, serial::Parity::Even}, o.node);
    const auto t0 = std::chrono::steady_clock::now();
    const firmware::UploadReport report = uploader.upload(image, port);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double recordSeconds = std::chrono::duration<double>(view.recordsDone - t0).count();

    const std::size_t records = image.scan.records.size();
    const double limit = static_cast<double>(image.scan.recordBytes) * 11.0 / 9600.0;
    std::printf("%s\n", what);
    std::printf("  %s\n", firmware::describeUpload(report).c_str());
    std::printf("  %zu bytes in %zu records, resends %zu\n", image.scan.recordBytes, records,
                report.resends);
    std::printf("  upload          %8.2f s\n", seconds);
    std::printf("  records         %8.2f s  (until the last record's answer and its quiet line)\n",
                recordSeconds);
    std::printf("  drive back      %8.2f s  (identified again at the connection's line)\n",
                seconds - recordSeconds);
    std::printf("  line limit      %8.2f s  (bytes x 11 / 9600)\n", limit);
    std::printf("  over the limit  %8.2f s  = %.1f %%, %.2f ms a record\n", seconds - limit,
                (seconds - limit) * 100.0 / limit,
                (seconds - limit) * 1000.0 / static_cast<double>(records));
    std::printf("  handshakes      %8.2f s  (one answer byte a record: %zu x 11 / 9600)\n",
                static_cast<double>(records) * 11.0 / 9600.0, records);
    return report.outcome == firmware::UploadOutcome::Ok;
}

}  // namespace

int main(int argc, char** argv) {
    int kib = 64;
    if (argc > 1) {
        const auto v = tryParseInt(argv[1]);
        if (!v || *v < 1 || *v > 97) {
            std::fprintf(stderr, "usage: %s [KIB]   (1..97: an image holds at most 100000 bytes)\n",
                         argv[0]);
            return 2;
        }
        kib = *v;
    }
    firmware::ImagePlan plan;
    plan.dataBytes = static_cast<std::size_t>(kib) * 1024;
    plan.dataPerRecord = 248;  // the longest record: 256 bytes
    const std::vector<uint8_t> image = firmware::buildImage(plan);

    const std::string title = std::to_string(kib) + " KiB image, 9600 baud, even parity";
    bool ok = uploadOnce(image, true, (title + ", simulator with line delay").c_str());
    ok = uploadOnce(image, false, (title + ", simulator without line delay").c_str()) && ok;
    return ok ? 0 : 1;
}
