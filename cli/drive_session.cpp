#include "cli/drive_session.h"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

#include "drive/command_word.h"
#include "drive/device_profile.h"
#include "drive/identification.h"
#include "drive/poll_cycle.h"
#include "drive/results.h"
#include "modbus/result_text.h"
#include "modbus/transaction.h"

namespace selvane::cli {
namespace {

// Bit 1 of the serial-control register: the serial link has command authority.
constexpr int32_t kSerialAuthority = 0x0002;

void pauseMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

DriveSession::DriveSession(serial::SerialLink& serialLink, uint8_t node, TraceWriter* trace)
    : serial(serialLink), link(serialLink), commands(link, pauseMs), tracer(trace) {
    link.nodeId = node;
    link.traffic = tracer;
}

std::string DriveSession::describe(int32_t result) {
    return modbus::describeResult(result, modbus::resultDetail(serial.active()));
}

bool DriveSession::identify(std::ostream& err) {
    drive::IdentifyObserver quiet;
    drive::IdentifyTrace trace;
    const int32_t result = drive::identifyDrive(link, identity, quiet, &trace);
    // The identification word was read and decoded, but names no model.
    if ((result == 0 || result == drive::gearRatioUnknown) &&
        drive::modelName(identity.modelIndex, false).empty()) {
        err << "identification failed: not a known drive model (id word "
            << hexText(identity.idWord, 4) << ")\n";
        return false;
    }
    if (result != 0) {
        // Every read answered, but the gear is not one of the model's: that
        // says it. Otherwise what was tried, read by read, and how each ended.
        const std::string tried = drive::describeIdentification(trace);
        const bool answered = result == drive::gearRatioUnknown || tried.empty();
        err << "identification failed: " << (answered ? describe(result) : tried) << " (result "
            << hexCode(result) << ")\n";
        return false;
    }
    commands.masks = drive::commandMasksFor(identity.deviceProfile);
    if (tracer != nullptr) tracer->setProfile(identity.deviceProfile);
    return true;
}

bool DriveSession::takeCommand(bool needAuthority, std::ostream& err) {
    int32_t value = 0;
    if (needAuthority && drive::hasFieldbus(identity)) {
        const int32_t r = link.read(drive::Reg::serialControl, value);
        if (r != 0) {
            err << "cannot read the serial control register: " << describe(r) << "\n";
            return false;
        }
        if ((value & kSerialAuthority) == 0) {
            err << "the fieldbus has command authority on this drive (serial control register "
                << hexText(static_cast<uint32_t>(value), 4)
                << "): the serial link may not command the axis\n";
            return false;
        }
    }
    const int32_t r = link.read(drive::Reg::controlWord, value);
    if (r != 0) {
        err << "cannot read the control word: " << describe(r) << "\n";
        return false;
    }
    // The options as the drive holds them, and a standing emergency (bit 7
    // low), which stays until an alarm reset.
    commands.adoptOptions(static_cast<uint16_t>(value));
    return true;
}

bool DriveSession::recoverLine() {
    constexpr int port = serial::SerialLink::activePort;
    if (serial.isOpen(port) && !serial.lineGone(port)) return true;
    if (!reopen) return false;
    // The record is released whatever the close of a dead line reports.
    if (serial.isOpen(port)) (void)serial.closePort(port);
    return reopen();
}

bool DriveSession::deliverPending(uint32_t ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (commands.pending() != 0) {
        // A failure stays pending and is tried again at the next tick.
        if (recoverLine()) (void)commands.deliverPending();
        if (commands.pending() == 0) break;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pauseMs(drive::pollTickMs);
    }
    return true;
}

std::string DriveSession::pendingText() const {
    const uint8_t p = commands.pending();
    if ((p & drive::pendingEmergency) != 0) return "the emergency stop";
    if ((p & drive::pendingStop) != 0) return "the stop";
    if ((p & drive::pendingJogRelease) != 0) return "the jog release";
    return "nothing";
}

bool startOnDrive(DriveSession& s, const CommandForm& form, std::ostream& err) {
    if (form.drive == DriveUse::Identified && !s.identify(err)) return false;
    return form.control == Control::None || s.takeCommand(form.control == Control::Authority, err);
}

std::string hexText(uint32_t value, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%0*X", width, static_cast<unsigned>(value));
    return buf;
}

bool portFailed(int32_t result) { return result > 0 && (result & modbus::amount::ioFailed) != 0; }

bool sleepUnlessInterrupted(uint32_t ms, const std::atomic<bool>* interrupted) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        if (interrupted != nullptr && interrupted->load()) return false;
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(5)));
    }
}

}  // namespace selvane::cli
