// The simulated drive's boot loader on the line: entered on the boot request
// (or at the start, under the boot-stuck fault), left after the end record.
#include <termios.h>

#include <algorithm>
#include <utility>

#include "sim/line_timing.h"
#include "sim/simulated_drive.h"

namespace selvane::sim {
namespace {

using namespace std::chrono_literals;

// The boot loader's line: 9600 baud, 8 data bits, even parity, one stop bit.
constexpr uint32_t kBootBaud = 9600;
// A record that stops arriving for this long is given up; the next 'S' starts
// a new one.
constexpr auto kRecordAbandon = 50ms;

// The boot request: node, function 16, start register 256, two registers,
// four data bytes (the code), CRC.
constexpr std::size_t kBootRequestLength = 13;
constexpr std::size_t kCodeOffset = 7;

}  // namespace

bool SimulatedDrive::isBootRequest(std::span<const uint8_t> frame,
                                   const std::vector<uint8_t>& reply) const {
    if (frame.size() != kBootRequestLength || options_.bootCode.size() != 4) return false;
    const bool header = frame[1] == 16 && frame[2] == 0x01 && frame[3] == 0x00 && frame[4] == 0 &&
                        frame[5] == 2 && frame[6] == 4;
    // A refused request (the exception fault) was not carried out.
    const bool carriedOut = reply.size() >= 2 && reply[1] == 16;
    return header && carriedOut &&
           std::equal(options_.bootCode.begin(), options_.bootCode.end(),
                      frame.begin() + kCodeOffset);
}

void SimulatedDrive::enterBootLoader() {
    boot_.emplace(bootFaults_.load(), options_.bootLateMs);
    // What was still on its way to the old firmware is lost in the restart.
    rx_.clear();
    recordBytes_ = 0;
    ++bootStarts_;
    inBootLoader_.store(true);
}

void SimulatedDrive::leaveBootLoader() {
    {
        const std::lock_guard lock(modelMutex_);
        RegisterFile& r = model_.registers();
        if (const auto version = boot_->newVersion())
            r.set(RegisterKind::Input, r.swVersionRegister(), *version);
        // The new firmware starts with the boot request's registers cleared,
        // and the setup its store kept.
        r.set(RegisterKind::Holding, 256, 0);
        r.set(RegisterKind::Holding, 257, 0);
        model_.restart();
    }
    boot_.reset();
    rx_.clear();
    recordBytes_ = 0;
    ++bootEnds_;
    inBootLoader_.store(false);
}

bool SimulatedDrive::bootLineMatches() const {
    termios t{};
    if (tcgetattr(slave_, &t) != 0) return false;
    // Even parity cannot be told from none on a pseudo-terminal, only from odd.
    return cfgetospeed(&t) == B9600 && (t.c_cflag & PARODD) == 0;
}

// Feeds what arrived to the boot loader and writes its answer. Returns false
// when stop() was called.
bool SimulatedDrive::serveBootLoader() {
    if (rx_.empty()) {
        if (recordBytes_ > 0 && Clock::now() - lastByte_ >= kRecordAbandon) {
            boot_->lineQuiet();
            recordBytes_ = 0;
        }
        return true;
    }
    std::vector<uint8_t> bytes;
    bytes.swap(rx_);
    // At another speed or parity the boot loader would receive only garbage.
    if (!bootLineMatches()) {
        boot_->lineQuiet();
        recordBytes_ = 0;
        return true;
    }
    if (recordBytes_ == 0) recordStart_ = lastByte_;
    recordBytes_ += bytes.size();

    const int receivedBefore = boot_->recordsReceived();
    const int acceptedBefore = boot_->recordsAccepted();
    const std::vector<uint8_t> answer = boot_->receive(bytes);
    bootReceived_ += boot_->recordsReceived() - receivedBefore;
    bootAccepted_ += boot_->recordsAccepted() - acceptedBefore;
    if (boot_->recordsReceived() == receivedBefore) return true;  // the record goes on

    const std::size_t recordBytes = std::exchange(recordBytes_, 0);
    if (answer.empty()) return true;  // the boot-silent-once fault
    bool overlap = false;
    if (options_.lineDelay) {
        // On a real line the record has arrived whole only after its time on
        // the line, counted from its first byte.
        const auto onLine = characterTime(kBootBaud) * static_cast<int64_t>(recordBytes);
        if (!waitUntil(recordStart_ + onLine, overlap)) return false;
    }
    // The late faults hold the answer longer; what arrives meanwhile (the
    // master sending the record again) waits in the receive buffer and is
    // answered afterwards, as late again.
    const auto delay = std::chrono::milliseconds(options_.replyDelayMs) +
                       std::chrono::milliseconds(boot_->answerDelayMs());
    if (!waitUntil(Clock::now() + delay, overlap)) return false;
    // After the end record the drive restarts into Modbus; whoever has the
    // answer finds it there. A new firmware that does not start leaves the
    // drive deaf to everything.
    const bool restarts = (bootFaults_.load() & bootFaultBit(BootFault::NoRestart)) == 0;
    if (boot_->finished() && restarts) leaveBootLoader();
    Clock::time_point due = Clock::now();
    for (std::size_t i = 0; i < answer.size(); ++i) {
        if (options_.lineDelay) {
            due += characterTime(kBootBaud);
            if (!waitUntil(due, overlap)) return false;
        }
        if (!writeAll(std::span(answer).subspan(i, 1))) return false;
    }
    if (options_.bootUnplugAfter > 0 && !bootUnpluggedOnce_ &&
        bootAccepted_.load() >= options_.bootUnplugAfter) {
        bootUnpluggedOnce_ = true;
        unplug();
        end_ = LineEnd::Unplug;
        return false;
    }
    return true;
}

}  // namespace selvane::sim
