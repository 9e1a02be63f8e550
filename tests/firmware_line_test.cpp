// The upload and the boot request over pseudo-terminals at real line timing.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "firmware/boot_request.h"
#include "firmware/image_builder.h"
#include "firmware/serial_upload_port.h"
#include "firmware/upload.h"
#include "firmware_fakes.h"
#include "modbus_side.h"
#include "pty_pair.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/boot_loader.h"
#include "sim/simulated_drive.h"

namespace selvane::firmware {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int port = serial::SerialLink::activePort;

// A boot loader on the far end of a 9600-baud line with parity: a record has
// arrived whole only after its 11 bits a byte have crossed the line, counted
// from its first byte, and only then is it answered. Once it has taken the
// end record the drive answers Modbus (requests of eight bytes).
class BootLoaderAtLineSpeed {
public:
    explicit BootLoaderAtLineSpeed(int master) : master_(master), thread_([this] { run(); }) {}
    ~BootLoaderAtLineSpeed() { stop(); }
    void stop() {
        done_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    const sim::BootLoader& loader() const { return loader_; }  // after stop()

private:
    void run() {
        Clock::time_point first{};
        std::size_t bytes = 0;
        while (!done_.load()) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            uint8_t buffer[512];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            if (loader_.finished()) {
                request_.insert(request_.end(), buffer, buffer + n);
                if (request_.size() < 8) continue;
                const std::vector<uint8_t> reply = drive_.answer(request_);
                request_.clear();
                (void)!::write(master_, reply.data(), reply.size());
                continue;
            }
            if (bytes == 0) first = Clock::now();
            bytes += static_cast<std::size_t>(n);
            const std::vector<uint8_t> answer =
                loader_.receive({buffer, static_cast<std::size_t>(n)});
            if (answer.empty()) continue;
            std::this_thread::sleep_until(first +
                                          std::chrono::microseconds(bytes * 11 * 1000000 / 9600));
            (void)!::write(master_, answer.data(), answer.size());
            bytes = 0;
        }
    }

    int master_;
    sim::BootLoader loader_;
    testing::ModbusSide drive_;
    std::vector<uint8_t> request_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(UploadOnALine, ALongRecordIsNotJudgedSilentWhileStillOnTheLine) {
    // The 256-byte record takes 293 ms at 9600 baud with parity, longer than
    // the 251 ms the handshake read waits.
    testing::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serial::PosixPortDriver driver;
    serial::SerialLink link(driver);
    ASSERT_EQ(serial::openWithLine(link, pty.slavePath(), 19200, serial::Parity::Odd), 0);
    const std::vector<uint8_t> bytes = buildImage({248, 248, "1.6", 0x08000000, false});
    LoadedImage image;
    image.status = LoadedImage::Status::Ok;
    image.bytes = bytes;
    image.scan = scanImage(bytes);
    ASSERT_EQ(image.scan.records.size(), 3u);
    ASSERT_EQ(image.scan.records[1].size, 256u);

    BootLoaderAtLineSpeed peer(pty.master());
    std::vector<std::string> log;
    testing::RecordingView view(log);
    Uploader uploader(view, {}, [](uint32_t) {});
    SerialUploadPort uploadPort(link, {19200, serial::Parity::Odd}, 1);
    const auto start = Clock::now();
    const UploadReport report = uploader.upload(image, uploadPort);
    const auto took = Clock::now() - start;
    peer.stop();

    EXPECT_EQ(report.outcome, UploadOutcome::Ok) << describeUpload(report);
    EXPECT_EQ(report.drive.softwareVersion, "1.5");
    EXPECT_EQ(report.writes, 3u);
    EXPECT_EQ(report.resends, 0u);
    EXPECT_EQ(peer.loader().recordsReceived(), 3);
    EXPECT_TRUE(peer.loader().finished());
    EXPECT_EQ(peer.loader().newVersion(), 0x0106);
    // 277 bytes on the line: at least 317 ms.
    EXPECT_GE(took, std::chrono::milliseconds(317));
}

TEST(BootRequest, WritesTheCodeToRegisters256And257) {
    // Node 1, 9600 baud, even parity; a boot code of its own, so that none of
    // the codes below restarts it.
    sim::SimOptions options;
    options.bootCode = "QQQQ";
    sim::SimulatedDrive drive(options);
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    serial::PosixPortDriver driver;
    serial::SerialLink link(driver);

    EXPECT_EQ(sendBootRequest(link, 1, BootCode{}), -1);  // port not open: nothing sent
    ASSERT_EQ(serial::openWithLine(link, drive.portPath(), 9600, serial::Parity::Even), 0);
    struct Case {
        const char* code;
        uint16_t first, second;  // the letters as ASCII, two to a register
    };
    for (const Case& c : {Case{"BOOT", 0x424F, 0x4F54}, Case{"WXYZ", 0x5758, 0x595A}}) {
        EXPECT_EQ(sendBootRequest(link, 1, *BootCode::parse(c.code)), 0) << c.code;
        EXPECT_EQ(drive.holding(256), c.first) << c.code;
        EXPECT_EQ(drive.holding(257), c.second) << c.code;
    }
    {
        const serial::LinkGuard held = link.flags().acquire();
        EXPECT_EQ(sendBootRequest(link, 1, *BootCode::parse("ABCD")), linkNotTaken);
    }
    EXPECT_EQ(drive.holding(256), 0x5758);  // unchanged
}

}  // namespace
}  // namespace selvane::firmware
