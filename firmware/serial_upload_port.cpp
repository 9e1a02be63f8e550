#include "firmware/serial_upload_port.h"

#include <chrono>
#include <thread>

#include "drive/drive_link.h"
#include "drive/identification.h"
#include "drive/results.h"
#include "modbus/result_text.h"

namespace selvane::firmware {

uint32_t lineTimeMs(std::size_t bytes, const serial::LineSettings& line) {
    if (line.baudRate == 0) return 0;
    const uint64_t stopBits = line.stopBits == 0 ? 1 : 2;  // one and a half counts as two
    const uint64_t parityBits = line.parity != serial::Parity::None ? 1 : 0;
    const uint64_t bitsPerByte = 1 + uint64_t{line.byteSize} + parityBits + stopBits;
    const uint64_t bits = bitsPerByte * bytes;
    return static_cast<uint32_t>((bits * 1000 + line.baudRate - 1) / line.baudRate);
}

void SerialUploadPort::useBootLoaderLine() {
    (void)link_.setBaudRate(9600, port_);
    (void)link_.setParity(serial::Parity::Even, port_);
    // What arrived before the first record is no answer to it. (Should the
    // purge fail, a stale byte may be read as the first record's answer; its
    // real answer then comes on the quiet line and stops the upload.)
    (void)link_.purgePort(port_);
}

void SerialUploadPort::restoreLine() {
    held_.release();
    (void)link_.setBaudRate(connection_.baudRate, port_);
    (void)link_.setParity(connection_.parity, port_);
}

Result SerialUploadPort::writeRaw(std::span<const uint8_t> bytes) {
    if (!held_) held_ = link_.flags().tryAcquire();
    if (!held_) return serial::err::writeRaw;
    const auto start = std::chrono::steady_clock::now();
    const int32_t result = link_.writeRaw(static_cast<uint32_t>(bytes.size()), bytes.data(), port_);
    if (result != 0) {
        held_.release();
        return result;
    }
    const auto onLine =
        std::chrono::milliseconds(lineTimeMs(bytes.size(), link_.record(port_).lineSettings));
    std::this_thread::sleep_until(start + onLine);
    return 0;
}

Result SerialUploadPort::readHandshake() {
    if (!held_) held_ = link_.flags().tryAcquire();
    if (!held_) return serial::err::handshakeReadFailed;
    const int32_t result = link_.readHandshake(port_);
    held_.release();
    return result;
}

Result SerialUploadPort::lineQuiet(uint32_t ms) {
    const serial::LinkGuard held = link_.flags().tryAcquire();
    if (!held) return serial::err::handshakeReadFailed;
    switch (link_.waitForInput(ms, port_)) {
        case serial::InputWait::Quiet: return 0;
        case serial::InputWait::ByteWaiting: return answeredOutOfStep;
        case serial::InputWait::Failed: break;
    }
    return serial::err::handshakeReadFailed;
}

DriveAnswer SerialUploadPort::driveAnswers() {
    drive::DriveLink probe(link_);
    probe.nodeId = node_;
    drive::DeviceIdentity identity;
    drive::IdentifyObserver quiet;
    DriveAnswer answer;
    answer.result = drive::identifyDrive(probe, identity, quiet);
    // A gear the model does not list is still a drive that answers.
    answer.answered = answer.result == 0 || answer.result == drive::gearRatioUnknown;
    if (answer.answered)
        answer.softwareVersion = identity.swVersionText;
    else
        answer.why =
            modbus::describeResult(answer.result, modbus::resultDetail(link_.record(port_)));
    return answer;
}

}  // namespace selvane::firmware
