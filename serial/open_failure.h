#pragma once
// Why a port could not be opened, kept on the port record after a failed open
// so that the window and the command-line tool can say what happened and
// what to do. The open's result code stays the plain 2; this is the detail.
#include <cstdint>
#include <string>
#include <vector>

#include "i18n/language.h"
#include "serial/port_access.h"

namespace selvane::serial {

enum class OpenReason : uint8_t {
    None,               // the last open succeeded, or none was tried
    AlreadyOpen,        // the record was open already
    PermissionDenied,   // this user may not open the device
    NoSuchDevice,       // nothing of that name, or the adapter is gone
    NotASerialPort,     // a file or device, but not a terminal
    InUse,              // another program has the device open
    ExclusiveLock,      // another opener holds the port exclusively
    LineSetupFailed,    // opened, but the line or its time-outs could not be set
    BadNetworkAddress,  // a network name that is not tcp:// or rtu+tcp://HOST:PORT
    Other,              // any other error of the system
};

// A process that has the device open.
struct PortHolder {
    int pid = 0;
    std::string name;  // the program's name as the system lists it

    bool operator==(const PortHolder&) const = default;
};

struct OpenFailure {
    OpenReason reason = OpenReason::None;
    int systemError = 0;                     // errno of the failing call; 0 when none
    std::vector<PortHolder> holders;         // InUse, ExclusiveLock: who, where known
    std::vector<std::string> existingPorts;  // NoSuchDevice: the serial ports there are
    PortAccess access;                       // PermissionDenied: who may open the device
    std::string text;                        // what happened and what to do
};

// What happened, naming the device, and what the user can do about it: who
// may open the device and how to become one of them (serial/port_access.h),
// which ports exist, which program to close. In English unless told.
std::string describeOpenFailure(const std::string& devicePath, const OpenFailure& failure,
                                i18n::Language language = i18n::Language::English);

}  // namespace selvane::serial
