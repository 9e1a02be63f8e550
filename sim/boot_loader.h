#pragma once
// The simulated drive's boot loader, as a state machine fed with the bytes
// that arrive on the line (9600 baud, 8 data bits, even parity, one stop bit).
//
// It takes records of 'S', a type digit ('0', '3' or '7'), a count byte N and
// N body bytes, and answers each complete record with '$'. Bytes that cannot
// start a record are dropped while it looks for the next 'S'. After the end
// record (type '7') the drive restarts into Modbus.
//
// New software version: the header record (type '0') carries it as text in
// its data, between the two address bytes and the checksum byte:
// "VER=<major>.<minor>", each part 0..255 in decimal ("VER=1.6" is version
// 0x0106). It takes effect when the end record is accepted; an image without
// it leaves the version as it was.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace selvane::sim {

// The boot loader's misbehaviours, as bits of one mask.
enum class BootFault : uint16_t {
    SilentOnce = 1,   // no answer to the first record; its resend gets '$'
    Query = 2,        // every record answered "?x" (which the master accepts)
    Reject = 4,       // every record answered 'X'
    Stuck = 8,        // the drive starts in its boot loader and answers no Modbus
                      // until an upload has brought it back
    Late = 16,        // every answer held the late time (boot-late=MS) longer
    LateOnce = 32,    // the first answer only held the late time (boot-late-once=MS)
    Double = 64,      // the first record answered twice, "$$"
    RejectEnd = 128,  // the end record answered 'X' and not taken
    NoRestart = 256,  // the end record is taken, but the new firmware does not
                      // start: the drive answers nothing at all afterwards
};

constexpr uint16_t bootFaultBit(BootFault f) { return static_cast<uint16_t>(f); }

// The plain boot faults by name: "boot-silent-once", "boot-query",
// "boot-reject", "boot-stuck", "boot-double", "boot-reject-end",
// "boot-no-restart"; nullopt for any other name. The faults that take a value
// (boot-late=MS, boot-late-once=MS, boot-unplug-after=N) are read with the
// other valued faults (options.h).
std::optional<BootFault> bootFaultByName(std::string_view name);
// The plain names above.
std::vector<std::string_view> bootFaultNames();

// Lines for the simulator's --help: the boot faults and the version convention.
std::string bootLoaderHelp();

// The version a header record's body carries ("VER=1.6" -> 0x0106), if any.
// The body is everything after the count byte: two address bytes, the text,
// the checksum byte.
std::optional<uint16_t> versionFromHeader(std::span<const uint8_t> body);

class BootLoader {
public:
    // lateMs: how much later than usual the late faults answer.
    explicit BootLoader(uint16_t faults = 0, uint32_t lateMs = 0)
        : faults_(faults), lateMs_(lateMs) {}

    // Takes bytes as they arrive and returns what the boot loader answers to
    // the records they complete (empty while a record is incomplete).
    std::vector<uint8_t> receive(std::span<const uint8_t> bytes);
    // How much later than usual the answer the last receive() returned goes
    // out (the late faults); 0 for a prompt one.
    uint32_t answerDelayMs() const { return delayMs_; }
    // The line has been quiet for long: a half-received record is given up.
    void lineQuiet() { pending_.clear(); }

    // True once the end record was accepted: the drive restarts into Modbus.
    // Bytes received after that are not answered.
    bool finished() const { return finished_; }
    // The version taken from the image's header record, if it carried one.
    std::optional<uint16_t> newVersion() const { return version_; }
    // Complete records seen (answered or not) and records accepted.
    int recordsReceived() const { return received_; }
    int recordsAccepted() const { return accepted_; }

private:
    void take(uint8_t byte, std::vector<uint8_t>& answer);
    void complete(std::vector<uint8_t>& answer);
    bool has(BootFault f) const { return (faults_ & bootFaultBit(f)) != 0; }

    uint16_t faults_;
    uint32_t lateMs_;
    uint32_t delayMs_ = 0;
    std::vector<uint8_t> pending_;
    bool silencedOnce_ = false;
    bool answeredOnce_ = false;
    bool finished_ = false;
    std::optional<uint16_t> version_;
    int received_ = 0;
    int accepted_ = 0;
};

}  // namespace selvane::sim
