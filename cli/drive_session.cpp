#include "cli/drive_session.h"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

#include "drive/command_word.h"
#include "drive/device_profile.h"
#include "drive/identification.h"
#include "drive/result_text.h"
#include "drive/results.h"
#include "modbus/result_text.h"
#include "modbus/transaction.h"
#include "params/selectors.h"

namespace selvane::cli {
namespace {

// Bit 1 of the serial-control register: the serial link has command authority.
constexpr int32_t kSerialAuthority = 0x0002;

void pauseMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The option flags and the emergency state from the control word read, by
// the decoders of the option selectors.
void adoptControlWord(uint16_t w, int32_t modelIndex, drive::MotionCommands& commands) {
    const drive::CommandMasks& m = commands.masks;
    const params::OptionMasks options{m.incrementalJog, m.watchdogOn,    m.brakeEnabled,
                                      m.torqueActive,   m.out1,          m.out2,
                                      m.out3,           m.torquePolarity};
    drive::CommandFlags& f = commands.flags;
    f.incrementalJog = params::incrementalJogItem(w, options) == 1;
    f.watchdogOn = params::watchdogItem(w, options) == 1;
    f.brakeEnabled = params::autoBrakeItem(w, options) == 0;
    f.torqueActive = params::axisTorqueItem(w, options) == 1;
    const params::Outputs outputs = params::decodeOutputs(modelIndex, w, options, {});
    f.out1 = outputs.out1;
    f.out2 = outputs.out2;
    f.out3 = outputs.out3;
    // Bit 7 low: an emergency stop stands, and stays until an alarm reset.
    f.emergency = (w & m.emergency) == 0;
}

}  // namespace

DriveSession::DriveSession(serial::SerialLink& serialLink, uint8_t node)
    : serial(serialLink), link(serialLink), commands(link, pauseMs) {
    link.nodeId = node;
}

std::string DriveSession::describe(int32_t result) {
    return drive::describeDriveResult(result, modbus::resultDetail(serial.active()));
}

bool DriveSession::identify(std::ostream& err) {
    drive::IdentifyObserver quiet;
    const int32_t result = drive::identifyDrive(link, identity, quiet);
    // The identification word was read and decoded, but names no model.
    if ((result == 0 || result == drive::gearRatioUnknown) &&
        drive::modelName(identity.modelIndex, false).empty()) {
        err << "identification failed: not a known drive model (id word "
            << hexText(identity.idWord, 4) << ")\n";
        return false;
    }
    if (result != 0) {
        err << "identification failed: " << describe(result) << " (result " << hexText(result)
            << ")\n";
        return false;
    }
    commands.masks = drive::commandMasksFor(identity.deviceProfile);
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
                << hexText(value, 4) << "): the serial link may not command the axis\n";
            return false;
        }
    }
    const int32_t r = link.read(drive::Reg::controlWord, value);
    if (r != 0) {
        err << "cannot read the control word: " << describe(r) << "\n";
        return false;
    }
    adoptControlWord(static_cast<uint16_t>(value), identity.modelIndex, commands);
    return true;
}

std::string hexText(int64_t value, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%0*llX", width, static_cast<unsigned long long>(value));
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
