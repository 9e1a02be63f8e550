#include "serial/open_failure.h"

#include <system_error>

namespace selvane::serial {
namespace {

std::string holderList(const std::vector<PortHolder>& holders) {
    std::string text;
    for (const PortHolder& h : holders) {
        if (!text.empty()) text += ", ";
        text += h.name + " (pid " + std::to_string(h.pid) + ")";
    }
    return text;
}

std::string systemText(int error) {
    return error == 0 ? std::string() : std::error_code(error, std::generic_category()).message();
}

}  // namespace

std::string describeOpenFailure(const std::string& devicePath, const OpenFailure& f) {
    const std::string group = f.deviceGroup.empty() ? "dialout" : f.deviceGroup;
    switch (f.reason) {
        case OpenReason::None: return {};
        case OpenReason::AlreadyOpen: return devicePath + " is already open in this program";
        case OpenReason::PermissionDenied:
            return "permission denied: this user may not open " + devicePath +
                   ". Serial ports belong to the '" + group +
                   "' group: join it with 'sudo usermod -aG " + group +
                   " $USER', then log out and in again";
        case OpenReason::NoSuchDevice: {
            std::string text = "no such device: " + devicePath;
            if (f.existingPorts.empty()) return text + "; no serial port was found on this machine";
            text += "; the serial ports of this machine are: ";
            for (std::size_t i = 0; i < f.existingPorts.size(); ++i)
                text += (i == 0 ? "" : ", ") + f.existingPorts[i];
            return text;
        }
        case OpenReason::NotASerialPort: return devicePath + " is not a serial port";
        case OpenReason::InUse:
            return devicePath + " is in use by another program: " + holderList(f.holders) +
                   ". Close it and connect again";
        case OpenReason::ExclusiveLock:
            if (f.holders.empty())
                return "another program has opened " + devicePath +
                       " for itself alone (it could not be named: it may belong to another "
                       "user). Close it and connect again";
            return "another program has opened " + devicePath +
                   " for itself alone: " + holderList(f.holders) + ". Close it and connect again";
        case OpenReason::LineSetupFailed: {
            const std::string why = systemText(f.systemError);
            return devicePath + " was opened but its line could not be set up" +
                   (why.empty() ? std::string() : " (" + why + ")");
        }
        case OpenReason::Other: {
            const std::string why = systemText(f.systemError);
            return "cannot open " + devicePath + (why.empty() ? std::string() : ": " + why);
        }
    }
    return "cannot open " + devicePath;
}

}  // namespace selvane::serial
