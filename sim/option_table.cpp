#include "sim/option_table.h"

#include <optional>
#include <type_traits>
#include <vector>

namespace selvane::sim {
namespace {

template <typename T>
constexpr bool isOptional = false;
template <typename T>
constexpr bool isOptional<std::optional<T>> = true;

// Stores the value in one field: the text in a string, the number in the rest.
template <auto Field>
void into(SimOptions& o, const Value& v) {
    using T = std::remove_cvref_t<decltype(o.*Field)>;
    if constexpr (std::is_same_v<T, std::string>) {
        o.*Field = std::string(v.text);
    } else if constexpr (isOptional<T>) {
        o.*Field = static_cast<typename T::value_type>(v.number);
    } else {
        o.*Field = static_cast<T>(v.number);
    }
}

template <auto Field>
void setFlag(SimOptions& o, const Value&) {
    o.*Field = true;
}

constexpr ValueRule kNodeRule = decimalIn(1, 247);
constexpr ValueRule kBaudRule = oneOfNumbers("9600|19200");
constexpr ValueRule kParityRule = oneOfWords("none|odd|even");

// A value kParityRule took.
Parity parityOf(const Value& v) { return serial::parseParity(v.text).value(); }

void storeParity(SimOptions& o, const Value& v) { o.parity = parityOf(v); }

void storeFraming(SimOptions& o, const Value& v) {
    o.framing = v.text == "mbap" ? net::Framing::Mbap : net::Framing::Rtu;
    o.framingGiven = true;
}

// One N[@BAUD[:PARITY]] of a --nodes list; on a bad one nullopt, with what was
// expected in `expected`.
std::optional<OtherDrive> readDrive(std::string_view item, std::string_view& expected) {
    OtherDrive d;
    const std::size_t at = item.find('@');
    const std::optional<Value> node = readValue(kNodeRule, item.substr(0, at));
    if (!node) {
        expected = "N[@BAUD[:PARITY]],... with N 1..247";
        return std::nullopt;
    }
    d.node = static_cast<uint8_t>(node->number);
    if (at == std::string_view::npos) return d;
    const std::string_view line = item.substr(at + 1);
    const std::size_t colon = line.find(':');
    const std::optional<Value> baud = readValue(kBaudRule, line.substr(0, colon));
    if (!baud) {
        expected = "a baud rate of 9600 or 19200 after @";
        return std::nullopt;
    }
    d.baud = static_cast<uint32_t>(baud->number);
    if (colon == std::string_view::npos) return d;
    const std::optional<Value> parity = readValue(kParityRule, line.substr(colon + 1));
    if (!parity) {
        expected = "none, odd or even after the baud rate";
        return std::nullopt;
    }
    d.parity = parityOf(*parity);
    return d;
}

// N[@BAUD[:PARITY]],...: the first is the drive's own address and line.
bool readNodes(const SimOptionDef& def, std::string_view list, SimOptions& o, std::string& error) {
    std::vector<OtherDrive> drives;
    std::string_view rest = list;
    // Every item counts, an empty one too: "1," is a list whose second
    // address is missing, not the list "1".
    while (true) {
        const std::size_t comma = rest.find(',');
        std::string_view expected;
        const std::optional<OtherDrive> d = readDrive(rest.substr(0, comma), expected);
        if (!d) {
            error = invalidValue(def, list, expected);
            return false;
        }
        for (const OtherDrive& seen : drives) {
            if (seen.node != d->node) continue;
            error = invalidValue(def, list, "each address once");
            return false;
        }
        drives.push_back(*d);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    o.node = drives.front().node;
    if (drives.front().baud) o.baud = *drives.front().baud;
    if (drives.front().parity) o.parity = *drives.front().parity;
    o.otherDrives.assign(drives.begin() + 1, drives.end());
    return true;
}

bool readFaults(const SimOptionDef& def, std::string_view list, SimOptions& o, std::string& error) {
    std::string why;
    const std::optional<FaultList> v = parseFaultList(list, &why);
    if (!v) {
        error = "--" + std::string(def.name) + ": " + why;
        return false;
    }
    o.faults = v->faults;
    o.bootFaults = v->bootFaults;
    o.bootLateMs = v->bootLateMs;
    o.bootUnplugAfter = v->bootUnplugAfter;
    o.unplugAfter = v->unplugAfter;
    o.startAlarms = v->alarms;
    return true;
}

// In the order --help lists them.
constexpr SimOptionDef kOptions[] = {
    {.name = "profile",
     .rule = oneOfNumbers("0|1"),
     .expected = "0 or 1",
     .store = into<&SimOptions::profile>,
     .help = "register layout (default 1)"},
    {.name = "id-word",
     .value = "HEX",
     .rule = hexWord(),
     .expected = "a hexadecimal word such as 0x3032",
     .store = into<&SimOptions::idWord>,
     .help = "identification word (default 0x3032 in profile 1,\n"
             "0x0102 in profile 0)"},
    {.name = "sw-version",
     .value = "HEX",
     .rule = hexWord(),
     .expected = "a hexadecimal word such as 0x0105",
     .store = into<&SimOptions::swVersion>,
     .help = "software version word, major.minor (default 0x0105)"},
    {.name = "gear-ratio",
     .value = "N",
     .rule = decimalIn(0, 65535),
     .expected = "0..65535",
     .store = into<&SimOptions::gearRatio>,
     .help = "gear ratio, holding register 24 of profile 0 (default 47)"},
    {.name = "node",
     .value = "N",
     .rule = kNodeRule,
     .expected = "1..247",
     .store = into<&SimOptions::node>,
     .help = "Modbus address 1..247 (default 1)"},
    {.name = "nodes",
     .takes = Takes::List,
     .value = "LIST",
     .readList = readNodes,
     .help = "several drives on the line, each with its own axis and\n"
             "setup: N[@BAUD[:PARITY]],... (1,3,7@19200:none); the\n"
             "first is the drive the other options describe, the\n"
             "others answer only at their own line settings (the\n"
             "first's by default) and without its faults"},
    {.name = "reply-delay",
     .value = "MS",
     .rule = decimalIn(0, 50),
     .expected = "0..50 milliseconds",
     .store = into<&SimOptions::replyDelayMs>,
     .help = "pause before each reply, 0..50 ms (default 1)"},
    {.name = "line-delay",
     .takes = Takes::Nothing,
     .store = setFlag<&SimOptions::lineDelay>,
     .help = "hold each reply byte for its time on a real line at the\n"
             "baud rate (11 bits a character: 1.15 ms at 9600)"},
    {.name = "late-by",
     .value = "MS",
     .rule = decimalIn(0, 5000),
     .expected = "0..5000 milliseconds",
     .store = into<&SimOptions::lateByMs>,
     .help = "how late the late faults answer, 0..5000 ms (default 130)"},
    {.name = "spare-registers",
     .value = "N",
     .rule = decimalIn(0, 1000),
     .expected = "0..1000",
     .store = into<&SimOptions::spareRegisters>,
     .help = "N holding registers from 1000 on, for long reads and\n"
             "writes, 0..1000 (default 0)"},
    {.name = "baud",
     .rule = kBaudRule,
     .expected = "9600 or 19200",
     .store = into<&SimOptions::baud>,
     .help = "line speed (default 9600)"},
    {.name = "parity",
     .rule = kParityRule,
     .expected = "none, odd or even",
     .store = storeParity,
     .help = "parity (default even)"},
    {.name = "link",
     .value = "PATH",
     .rule = nonEmptyPath(),
     .expected = "a path",
     .store = into<&SimOptions::linkPath>,
     .help = "also make PATH a symlink to the port (removed on exit);\n"
             "an existing PATH is replaced only when it is a symlink\n"
             "to a pseudo-terminal (one a simulator left behind)"},
    {.name = "fault",
     .takes = Takes::List,
     .value = "LIST",
     .readList = readFaults,
     .help = "misbehave, comma separated: silent, wrong-address,\n"
             "bad-crc-low, bad-crc-both, extra-byte, split, late,\n"
             "exception, hangup, late-once (the next reply only),\n"
             "late-then-silent (the next reply late, the request\n"
             "after it unanswered), ignore-unknown (no reply for a\n"
             "register the layout lacks, instead of exception 2),\n"
             "unplug-after=N (after N replies the port disappears\n"
             "as an unplugged USB adapter does, and comes back),\n"
             "alarm=HEX (alarm bits raised at start),\n"
             "and the boot loader's faults below"},
    {.name = "tcp",
     .value = "PORT",
     .rule = decimalIn(0, 65535),
     .expected = "a TCP port 0..65535 (0: a free one)",
     .store = into<&SimOptions::tcpPort>,
     .help = "also serve the line on TCP port PORT of 127.0.0.1 (0: a\n"
             "free one), one client at a time, as a gateway in front\n"
             "of the drive would; the first line printed is then\n"
             "the address to open (tcp://127.0.0.1:PORT)"},
    {.name = "framing",
     .rule = oneOfWords("mbap|rtu"),
     .expected = "mbap or rtu",
     .store = storeFraming,
     .help = "with --tcp: Modbus TCP (default), or the RTU frames as\n"
             "they are (rtu+tcp://); a Modbus TCP request the drive\n"
             "leaves unanswered for 1 s, or answers with a wrong CRC,\n"
             "gets exception 11 (the gateway's \"no answer\")"},
    {.name = "replug-ms",
     .value = "MS",
     .rule = decimalIn(0, 600000),
     .expected = "0..600000 milliseconds",
     .store = into<&SimOptions::replugMs>,
     .help = "how long an unplugged port stays away, 0..600000 ms\n"
             "(default 2000); it comes back at the same --link path"},
    {.name = "boot-code",
     .value = "CODE",
     .rule = capitalLetters(4),
     .expected = "four capital letters A-Z",
     .store = into<&SimOptions::bootCode>,
     .help = "the four capital letters that restart the drive into\n"
             "its boot loader (default BOOT)"},
    {.name = "write-image",
     .value = "FILE",
     .rule = nonEmptyPath(),
     .expected = "a file name",
     .store = into<&SimOptions::writeImagePath>,
     .help = "write a firmware image for this drive to FILE and exit:\n"
             "8 KiB in 256-byte records, carrying the software version\n"
             "after --sw-version (minor + 1), for trying an upload"},
    {.name = "help", .takes = Takes::Help, .help = "this text"},
};

}  // namespace

std::span<const SimOptionDef> simOptionTable() { return kOptions; }

const SimOptionDef* findSimOption(std::string_view name) {
    for (const SimOptionDef& def : kOptions)
        if (def.name == name) return &def;
    return nullptr;
}

std::string invalidValue(const SimOptionDef& def, std::string_view value,
                         std::string_view expected) {
    return "invalid value '" + std::string(value) + "' for --" + std::string(def.name) +
           " (expected " + std::string(expected) + ")";
}

}  // namespace selvane::sim
