#include "sim/boot_loader.h"

#include <algorithm>
#include <array>
#include <utility>

namespace selvane::sim {
namespace {

constexpr std::array<std::pair<std::string_view, BootFault>, 7> kBootFaultNames = {{
    {"boot-silent-once", BootFault::SilentOnce},
    {"boot-query", BootFault::Query},
    {"boot-reject", BootFault::Reject},
    {"boot-stuck", BootFault::Stuck},
    {"boot-double", BootFault::Double},
    {"boot-reject-end", BootFault::RejectEnd},
    {"boot-no-restart", BootFault::NoRestart},
}};

bool isRecordType(uint8_t b) { return b == '0' || b == '3' || b == '7'; }

// A decimal number 0..255 at text[at...]; advances at past its digits.
std::optional<uint8_t> decimalByte(std::span<const uint8_t> text, std::size_t& at) {
    unsigned value = 0;
    const std::size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 3) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (at == first || value > 255) return std::nullopt;
    return static_cast<uint8_t>(value);
}

}  // namespace

std::optional<BootFault> bootFaultByName(std::string_view name) {
    for (const auto& [n, f] : kBootFaultNames)
        if (n == name) return f;
    return std::nullopt;
}

std::vector<std::string_view> bootFaultNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : kBootFaultNames) names.push_back(entry.first);
    return names;
}

std::string bootLoaderHelp() {
    return "Boot loader: a function-16 write of the boot code to holding registers\n"
           "256-257 is answered, then the drive restarts into its boot loader (a wrong\n"
           "code is stored and changes nothing). The boot loader answers no Modbus and\n"
           "listens at 9600 baud with even parity; as the pseudo-terminal cannot show\n"
           "even parity, it takes any 9600-baud line not set to odd parity. Each record\n"
           "('S', a type digit, a count byte N, N bytes) is answered with '$'; the end\n"
           "record (S7) restarts the drive into Modbus. The new software version comes\n"
           "from the image's S0 record, whose data (after its two address bytes) reads\n"
           "VER=<major>.<minor>, e.g. VER=1.6 for version 0x0106; without it the version\n"
           "stays.\n"
           "Boot loader faults (with --fault):\n"
           "  boot-silent-once  no answer to the first record, '$' to its resend\n"
           "  boot-query        every record answered \"?x\"\n"
           "  boot-reject       every record answered 'X'\n"
           "  boot-stuck        the drive starts in its boot loader and answers no Modbus\n"
           "                    until an upload has ended with its S7 record\n"
           "  boot-late=MS      every record answered MS ms later than usual (the tool\n"
           "                    gives up on an answer after 251 ms)\n"
           "  boot-late-once=MS the first record answered MS ms later, the rest at once\n"
           "  boot-double       the first record answered twice (\"$$\")\n"
           "  boot-reject-end   the end record (S7) answered 'X'; the drive stays in its\n"
           "                    boot loader\n"
           "  boot-no-restart   the end record is taken, but the drive answers nothing\n"
           "                    afterwards, not even Modbus\n"
           "  boot-unplug-after=N  after answering N records the port disappears as an\n"
           "                    unplugged USB adapter does (and comes back after\n"
           "                    --replug-ms, still in the boot loader)\n";
}

std::optional<uint16_t> versionFromHeader(std::span<const uint8_t> body) {
    if (body.size() < 3) return std::nullopt;
    const std::span<const uint8_t> text = body.subspan(2, body.size() - 3);
    static constexpr std::string_view key = "VER=";
    const auto found = std::search(text.begin(), text.end(), key.begin(), key.end());
    if (found == text.end()) return std::nullopt;
    std::size_t at = static_cast<std::size_t>(found - text.begin()) + key.size();
    const auto major = decimalByte(text, at);
    if (!major || at >= text.size() || text[at] != '.') return std::nullopt;
    ++at;
    const auto minor = decimalByte(text, at);
    if (!minor) return std::nullopt;
    return static_cast<uint16_t>(*major << 8 | *minor);
}

std::vector<uint8_t> BootLoader::receive(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> answer;
    delayMs_ = 0;
    for (const uint8_t b : bytes) take(b, answer);
    return answer;
}

void BootLoader::take(uint8_t byte, std::vector<uint8_t>& answer) {
    if (finished_) return;
    switch (pending_.size()) {
        case 0:
            if (byte == 'S') pending_.push_back(byte);
            return;
        case 1:
            if (isRecordType(byte)) {
                pending_.push_back(byte);
            } else {
                pending_.clear();
                if (byte == 'S') pending_.push_back(byte);
            }
            return;
        default: pending_.push_back(byte);
    }
    if (pending_.size() == static_cast<std::size_t>(pending_[2]) + 3) complete(answer);
}

void BootLoader::complete(std::vector<uint8_t>& answer) {
    const std::vector<uint8_t> record = std::exchange(pending_, {});
    ++received_;
    if (has(BootFault::SilentOnce) && !silencedOnce_) {
        silencedOnce_ = true;  // as if the record had been lost on the line
        return;
    }
    const bool firstAnswer = !std::exchange(answeredOnce_, true);
    if (has(BootFault::Late) || (has(BootFault::LateOnce) && firstAnswer)) delayMs_ = lateMs_;
    if (has(BootFault::Reject) || (has(BootFault::RejectEnd) && record[1] == '7')) {
        answer.push_back('X');
        return;
    }
    ++accepted_;
    const std::span<const uint8_t> body = std::span<const uint8_t>(record).subspan(3);
    if (record[1] == '0') {
        if (const auto v = versionFromHeader(body)) version_ = v;
    }
    if (record[1] == '7') finished_ = true;
    if (has(BootFault::Query)) {
        answer.push_back('?');
        answer.push_back('x');
    } else {
        answer.push_back('$');
    }
    if (has(BootFault::Double) && firstAnswer) answer.push_back('$');
}

}  // namespace selvane::sim
