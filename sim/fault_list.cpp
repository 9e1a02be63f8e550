// The --fault list of the simulated drive (parseFaultList in options.h).
#include <array>
#include <utility>

#include "sim/boot_loader.h"
#include "sim/option_values.h"
#include "sim/options.h"

namespace selvane::sim {
namespace {

constexpr std::array<std::pair<std::string_view, Fault>, 12> kFaultNames = {{
    {"silent", Fault::Silent},
    {"wrong-address", Fault::WrongAddress},
    {"bad-crc-low", Fault::BadCrcLow},
    {"bad-crc-both", Fault::BadCrcBoth},
    {"extra-byte", Fault::ExtraByte},
    {"split", Fault::Split},
    {"late", Fault::Late},
    {"exception", Fault::Exception},
    {"hangup", Fault::Hangup},
    {"late-once", Fault::LateOnce},
    {"late-then-silent", Fault::LateThenSilent},
    {"ignore-unknown", Fault::IgnoreUnknown},
}};

void addBootFault(FaultList& f, BootFault fault) {
    f.bootFaults = static_cast<uint16_t>(f.bootFaults | bootFaultBit(fault));
}

// A fault that takes a value (name=value).
struct ValuedFault {
    std::string_view name;   // "unplug-after"
    std::string_view value;  // what the help and the messages call its value: "N"
    ValueRule rule;
    std::string_view expected;  // the end of the message for a value the rule refuses
    void (*store)(FaultList& f, int32_t value);
};

constexpr std::array<ValuedFault, 5> kValuedFaults = {{
    {"unplug-after", "N", decimalIn(1, 1000000), "1..1000000 replies",
     [](FaultList& f, int32_t n) { f.unplugAfter = n; }},
    {"alarm", "HEX", hexWord(), "a hexadecimal word such as 0x0040",
     [](FaultList& f, int32_t bits) { f.alarms = static_cast<uint16_t>(bits); }},
    {"boot-late", "MS", decimalIn(0, 5000), "0..5000 milliseconds",
     [](FaultList& f, int32_t ms) {
         f.bootLateMs = static_cast<uint32_t>(ms);
         addBootFault(f, BootFault::Late);
     }},
    {"boot-late-once", "MS", decimalIn(0, 5000), "0..5000 milliseconds",
     [](FaultList& f, int32_t ms) {
         f.bootLateMs = static_cast<uint32_t>(ms);
         addBootFault(f, BootFault::LateOnce);
     }},
    {"boot-unplug-after", "N", decimalIn(1, 1000000), "1..1000000 records",
     [](FaultList& f, int32_t n) { f.bootUnplugAfter = n; }},
}};

// "unplug-after=N".
std::string valuedForm(const ValuedFault& valued) {
    return std::string(valued.name) + "=" + std::string(valued.value);
}

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string knownFaultNames() {
    std::string names;
    for (const auto& entry : kFaultNames)
        names += (names.empty() ? "" : ", ") + std::string(entry.first);
    for (const ValuedFault& valued : kValuedFaults) names += ", " + valuedForm(valued);
    for (const std::string_view boot : bootFaultNames()) names += ", " + std::string(boot);
    return names;
}

// Adds one item of the list to `out`; false with *error filled when it is wrong.
bool takeFault(std::string_view item, FaultList& out, std::string* error) {
    const std::size_t eq = item.find('=');
    const std::string_view name = item.substr(0, eq);
    const bool hasValue = eq != std::string_view::npos;
    for (const auto& [plain, fault] : kFaultNames) {
        if (name != plain) continue;
        if (hasValue) {
            setError(error, "fault '" + std::string(name) + "' takes no value");
            return false;
        }
        out.faults = static_cast<uint16_t>(out.faults | faultBit(fault));
        return true;
    }
    for (const ValuedFault& valued : kValuedFaults) {
        if (name != valued.name) continue;
        if (!hasValue) {
            setError(error, "fault '" + std::string(name) + "' needs a value (" +
                                valuedForm(valued) + ")");
            return false;
        }
        const std::string_view text = item.substr(eq + 1);
        const std::optional<Value> v = readValue(valued.rule, text);
        if (!v) {
            setError(error, "invalid value '" + std::string(text) + "' for " + std::string(name) +
                                " (expected " + std::string(valued.expected) + ")");
            return false;
        }
        valued.store(out, v->number);
        return true;
    }
    // The boot loader's own faults take no value, so an item with one is unknown.
    if (const auto boot = bootFaultByName(item)) {
        addBootFault(out, *boot);
        return true;
    }
    setError(error, "unknown fault '" + std::string(item) + "' (known: " + knownFaultNames() + ")");
    return false;
}

}  // namespace

std::optional<FaultList> parseFaultList(std::string_view list, std::string* error) {
    FaultList out;
    if (list.empty()) return out;
    while (true) {
        const std::size_t comma = list.find(',');
        if (!takeFault(list.substr(0, comma), out, error)) return std::nullopt;
        if (comma == std::string_view::npos) return out;
        list.remove_prefix(comma + 1);
    }
}

std::optional<uint16_t> parseFaults(std::string_view list, std::string* error) {
    const std::optional<FaultList> parsed = parseFaultList(list, error);
    if (!parsed) return std::nullopt;
    return parsed->faults;
}

}  // namespace selvane::sim
