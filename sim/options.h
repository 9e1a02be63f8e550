#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/network_address.h"
#include "serial/parity.h"

namespace selvane::sim {

// Parity the simulated drive is configured for. A Linux pseudo-terminal keeps
// the odd-parity flag an application sets but clears the parity-enable flag,
// so on the line the drive can only tell odd parity from the rest.
using serial::Parity;

// Misbehaviours the drive shows on request, as bits of one mask. Each applies
// to every reply while it is set.
enum class Fault : uint16_t {
    Silent = 1,        // no reply at all; the request is not carried out
    WrongAddress = 2,  // the reply carries address node + 1 (with a CRC that fits it)
    BadCrcLow = 4,     // the CRC low byte is wrong, the high byte right
    BadCrcBoth = 8,    // both CRC bytes wrong
    ExtraByte = 16,    // a correct reply followed by one extra byte
    Split = 32,        // the reply goes out in pieces ~15 ms apart, inside the 100 ms window
    Late = 64,        // the first reply byte goes out late (130 ms, or --late-by) after the request
    Exception = 128,  // every request answered with exception 4 (server failure)
    Hangup = 256,     // at the next request the drive drops the line and stops serving
    LateOnce = 512,   // as Late for the next reply only; the fault then clears itself
    // The next reply goes out late, as under LateOnce, and the request after it
    // gets no reply at all (a drive busy with something else); the fault then
    // clears itself.
    LateThenSilent = 1024,
    // A read or write of a register the layout lacks gets no reply, as on
    // drives that ignore what they do not know, instead of exception 2.
    IgnoreUnknown = 2048,
};

constexpr uint16_t faultBit(Fault f) { return static_cast<uint16_t>(f); }

// A --fault list: the misbehaviour bits, the boot loader's faults, and the two
// faults that take a value (name=value): unplug-after=N (after N replies the
// port disappears as an unplugged USB adapter does, and comes back later) and
// alarm=HEX (an alarm word raised at start, cleared by an alarm reset).
struct FaultList {
    uint16_t faults = 0;
    uint16_t bootFaults = 0;  // BootFault bits (boot_loader.h): "boot-reject", ...
    uint32_t bootLateMs = 0;  // boot-late=MS, boot-late-once=MS
    int bootUnplugAfter = 0;  // boot-unplug-after=N: boot answers before the unplug; 0: never
    int unplugAfter = 0;      // replies before the unplug; 0: never
    uint16_t alarms = 0;
};

// "silent,split,alarm=0x40" -> Silent | Split, alarms 0x40. An empty text is
// no fault. On an unknown name, a value that does not fit, a valued fault
// without its value or a plain fault with one, returns nullopt and says why in
// *error.
std::optional<FaultList> parseFaultList(std::string_view list, std::string* error);
// The misbehaviour bits of the list alone.
std::optional<uint16_t> parseFaults(std::string_view list, std::string* error);

// A further drive on the same line (--nodes): its own address, line
// settings, axis and setup, of the same layout and model as the first; it
// answers only at its own speed and parity, with its own fixed faults.
struct OtherDrive {
    uint8_t node = 2;
    std::optional<uint32_t> baud;  // the first drive's by default
    std::optional<Parity> parity;  // the first drive's by default
    uint16_t faults = 0;
};

struct SimOptions {
    int profile = 1;                 // register layout: 1 or 0
    std::optional<uint16_t> idWord;  // identification word; by default the profile's own
    uint16_t swVersion = 0x0105;     // high byte major, low byte minor
    uint16_t gearRatio = 47;         // holding register 24, profile 0 only
    uint8_t node = 1;                // Modbus address, 1..247
    uint32_t baud = 9600;            // 9600 or 19200
    Parity parity = Parity::Even;
    std::string linkPath;  // when set: a symlink to the port, removed at stop
    uint16_t faults = 0;   // Fault bits set from the start
    int replyDelayMs = 1;  // pause between the end of a request and its reply
    int lateByMs = 130;    // the first reply byte's delay under the late faults
    // Each reply byte is held for its time on a real line at the drive's baud
    // rate (11 bits per character), as the master would see it.
    bool lineDelay = false;
    // Spare holding registers from spareRegistersFirst on, for long transfers.
    uint16_t spareRegisters = 0;
    // The four capital letters that, written to holding registers 256-257 with
    // function 16, restart the drive into its boot loader.
    std::string bootCode = "BOOT";
    uint16_t bootFaults = 0;  // BootFault bits (boot_loader.h)
    uint32_t bootLateMs = 0;  // how much later the late boot faults answer
    // After answering this many records (0: never) the boot loader's port
    // disappears once, as an unplugged adapter's does, and comes back
    // replugMs later with the drive still in its boot loader.
    int bootUnplugAfter = 0;
    // When set, the program writes a firmware image for this drive there and
    // exits instead of serving.
    std::string writeImagePath;
    // The unplug-after fault: after this many replies (0: never) the port
    // disappears once, and comes back at the same --link path replugMs later.
    int unplugAfter = 0;
    int replugMs = 2000;
    // The alarm fault: alarm bits the drive raises at start.
    uint16_t startAlarms = 0;
    // --tcp PORT: the line is also served on this TCP port of the loopback
    // (0: a free one), in the framing asked for (--framing).
    std::optional<int> tcpPort;
    net::Framing framing = net::Framing::Mbap;
    bool framingGiven = false;
    // Further drives on the line, after the one at `node`.
    std::vector<OtherDrive> otherDrives;
};

// Where the spare holding registers start: above every register of both layouts.
constexpr uint16_t spareRegistersFirst = 1000;

// The identification word a drive of the given profile reports by default:
// profile 1: 0x3032 (model class 3, gear code 3, hardware 2);
// profile 0: 0x0102 (model 0, interface 1, hardware 2).
uint16_t defaultIdWord(int profile);

enum class ParseResult { Run, Help, Error };

// Reads the command-line options of the simulated drive (argv[0] is the
// program name and is skipped). Options take their value as the next argument
// or after '='; --line-delay takes none. On Error, *error says what is wrong.
ParseResult parseSimArguments(int argc, const char* const* argv, SimOptions& options,
                              std::string* error);

// The text printed for --help and, after an error, on stderr.
std::string simUsage(std::string_view program);

}  // namespace selvane::sim
