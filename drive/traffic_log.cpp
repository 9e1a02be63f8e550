#include "drive/traffic_log.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "common/csv.h"
#include "drive/register_map.h"
#include "modbus/result_text.h"

namespace selvane::drive {
namespace {

struct Named {
    Reg reg;
    RegisterSlot slot;
};

// The named register of the layout that starts at the address.
std::optional<Named> registerAt(RegisterKind kind, uint16_t start, int profile) {
    if (profile != 0 && profile != 1) return std::nullopt;
    for (int i = 0; i < registerSlotCount; ++i) {
        const auto r = static_cast<Reg>(i);
        const RegisterDefinition& d = registerDefinition(r);
        const RegisterSlot s = profile == 1 ? d.profile1 : d.profile0;
        if (d.kind == kind && !s.absent() && s.start == start) return Named{r, s};
    }
    return std::nullopt;
}

// The words whose bits mean something one by one read better in hex.
bool bitWord(Reg r) {
    return r == Reg::controlWord || r == Reg::statusWord || r == Reg::alarmWord ||
           r == Reg::serialControl || r == Reg::deviceIdWord || r == Reg::invalidParamMask ||
           r == Reg::swVersion;
}

std::string hex16(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%04X", v);
    return b;
}

uint16_t word(const std::vector<uint8_t>& bytes, std::size_t at) {
    return static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// The values of `count` registers starting at `at` in `bytes`, as the
// register at `start` means them.
std::string values(const std::vector<uint8_t>& bytes, std::size_t at, uint16_t count,
                   const std::optional<Named>& named) {
    if (bytes.size() < at + 2U * count) return "?";
    if (named && named->slot.count == 2 && count == 2) {
        const auto v = static_cast<int32_t>((static_cast<uint32_t>(word(bytes, at)) << 16) |
                                            word(bytes, at + 2));
        return std::to_string(v);
    }
    std::string out;
    for (uint16_t i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        const uint16_t v = word(bytes, at + 2U * i);
        out += (i == 0 && named && bitWord(named->reg)) ? hex16(v) : std::to_string(v);
    }
    return out;
}

// "holding 13 jogSpeed", "input 15..16", "input 17 deviceIdWord (layout 1)".
std::string registers(RegisterKind kind, uint16_t start, uint16_t count, int profile,
                      std::optional<Named>& named) {
    std::string text = kind == RegisterKind::Holding ? "holding " : "input ";
    text += std::to_string(start);
    if (count > 1) text += ".." + std::to_string(start + count - 1);
    named = registerAt(kind, start, profile);
    if (named) {
        text += ' ';
        text += registerDefinition(named->reg).name;
    } else if (profile != 0 && profile != 1 && kind == RegisterKind::Input && count == 1 &&
               (start == profile1IdRegister || start == profile0IdRegister)) {
        // Before the layout is known: the identification probes.
        text +=
            start == profile1IdRegister ? " deviceIdWord (layout 1)" : " deviceIdWord (layout 0)";
        named = Named{Reg::deviceIdWord, {static_cast<uint8_t>(start), 1}};
    } else if (kind == RegisterKind::Holding && start == bootModeRequestRegister) {
        text += " boot-mode request";
    }
    return text;
}

std::string isoTime(std::chrono::system_clock::time_point at, bool utc) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
    std::tm parts{};
    if (utc) {
        gmtime_r(&seconds, &parts);
    } else {
        localtime_r(&seconds, &parts);
    }
    char b[96];  // room for any int the fields can hold
    if (utc) {
        std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                      parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                      static_cast<int>(ms.count() % 1000));
    } else {
        std::snprintf(b, sizeof b, "%02d:%02d:%02d.%03d", parts.tm_hour, parts.tm_min, parts.tm_sec,
                      static_cast<int>(ms.count() % 1000));
    }
    return b;
}

std::string milliseconds(std::chrono::microseconds us) {
    char b[24];
    std::snprintf(b, sizeof b, "%.1f", static_cast<double>(us.count()) / 1000.0);
    return b;
}

std::string verdictText(const modbus::TransactionTrace& t) {
    std::string text = modbus::verdictName(t.verdict);
    if (t.verdict == modbus::Verdict::BadCrc) {
        char b[40];
        // On the line the CRC goes low byte first.
        std::snprintf(b, sizeof b, " (expected %02X %02X)", t.expectedCrc & 0xFF,
                      t.expectedCrc >> 8);
        text += b;
    }
    return text;
}

}  // namespace

std::string hexBytes(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    char b[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", bytes[i]);
        out += b;
    }
    return out;
}

std::string decodeTransaction(const modbus::TransactionTrace& t, int profile) {
    if (t.verdict == modbus::Verdict::LateDiscarded)
        return "bytes that came after a failed request";
    const std::vector<uint8_t>& q = t.request;
    if (q.size() < 6) return {};
    const uint8_t function = q[1];
    const uint16_t start = word(q, 2);
    const uint16_t second = word(q, 4);
    const bool good = t.verdict == modbus::Verdict::Good;
    std::optional<Named> named;
    std::string text;
    switch (function) {
        // The register is named first: its name decides how the values read.
        case 3:
        case 4: {
            const auto kind = function == 3 ? RegisterKind::Holding : RegisterKind::Input;
            text = "read " + registers(kind, start, second, profile, named);
            if (good) text += " = " + values(t.reply, 3, second, named);
            break;
        }
        case 6:
            text = "write " + registers(RegisterKind::Holding, start, 1, profile, named);
            text += " = " + values(q, 4, 1, named);
            break;
        case 16:
            text = "write " + registers(RegisterKind::Holding, start, second, profile, named);
            text += " = " + values(q, 7, second, named);
            break;
        default: text = "function " + std::to_string(function); break;
    }
    if (t.verdict == modbus::Verdict::Refused && t.reply.size() >= 3)
        text += ": exception " + std::to_string(t.reply[2]) + " (" +
                modbus::exceptionName(t.reply[2]) + ")";
    return text;
}

std::string traceLine(const TrafficEntry& e) {
    const modbus::TransactionTrace& t = e.trace;
    std::string line = isoTime(t.at, false) + "  ";
    if (t.verdict == modbus::Verdict::LateDiscarded) {
        line += "         <- " + hexBytes(t.reply);
    } else {
        line += hexBytes(t.request) + " -> " + (t.reply.empty() ? "(nothing)" : hexBytes(t.reply));
    }
    line += "  " + verdictText(t) + " " + milliseconds(t.took) + " ms";
    const std::string meaning = decodeTransaction(t, e.profile);
    if (!meaning.empty()) line += "  " + meaning;
    return line;
}

std::string traceCsvHeader() {
    return "number,time,request,reply,verdict,result,took_ms,meaning\n";
}

std::string traceCsvRow(const TrafficEntry& e) {
    const modbus::TransactionTrace& t = e.trace;
    char result[16];
    std::snprintf(result, sizeof result, "0x%X", static_cast<uint32_t>(t.result));
    return std::to_string(e.number) + ',' + isoTime(t.at, true) + ',' + hexBytes(t.request) + ',' +
           hexBytes(t.reply) + ',' + csvField(verdictText(t)) + ',' + result + ',' +
           milliseconds(t.took) + ',' + csvField(decodeTransaction(t, e.profile)) + '\n';
}

bool TrafficFilter::accepts(const TrafficEntry& e) const {
    const modbus::TransactionTrace& t = e.trace;
    if (failuresOnly && t.verdict == modbus::Verdict::Good) return false;
    const int fn = t.request.size() >= 2 ? t.request[1] : 0;
    if (writesOnly && fn != 6 && fn != 16) return false;
    if (function != 0 && fn != function) return false;
    return true;
}

void TrafficLog::transaction(const modbus::TransactionTrace& trace) {
    const int profile = profile_ ? profile_() : -1;
    const std::lock_guard lock(mutex_);
    ++seen_;
    if (trace.verdict == modbus::Verdict::LateDiscarded) ++late_;
    if (paused_ || capacity_ == 0) return;
    if (entries_.size() == capacity_) entries_.pop_front();
    entries_.push_back({trace, static_cast<int8_t>(profile), seen_});
}

void TrafficLog::setPaused(bool paused) {
    const std::lock_guard lock(mutex_);
    paused_ = paused;
}

bool TrafficLog::paused() const {
    const std::lock_guard lock(mutex_);
    return paused_;
}

void TrafficLog::clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
}

std::size_t TrafficLog::size() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

uint64_t TrafficLog::seen() const {
    const std::lock_guard lock(mutex_);
    return seen_;
}

uint64_t TrafficLog::lateDiscarded() const {
    const std::lock_guard lock(mutex_);
    return late_;
}

std::vector<TrafficEntry> TrafficLog::entries(const TrafficFilter& filter,
                                              std::size_t limit) const {
    const std::lock_guard lock(mutex_);
    std::vector<TrafficEntry> out;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (!filter.accepts(*it)) continue;
        out.push_back(*it);
        if (limit != 0 && out.size() == limit) break;
    }
    return {out.rbegin(), out.rend()};
}

std::vector<TrafficEntry> TrafficLog::since(uint64_t number) const {
    const std::lock_guard lock(mutex_);
    std::vector<TrafficEntry> out;
    for (auto it = entries_.rbegin(); it != entries_.rend() && it->number > number; ++it)
        out.push_back(*it);
    return {out.rbegin(), out.rend()};
}

}  // namespace selvane::drive
