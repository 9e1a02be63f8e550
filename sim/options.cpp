#include "sim/options.h"

#include <array>
#include <utility>

#include "common/strict_int.h"
#include "sim/boot_loader.h"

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

// The faults that take a value, as the help and the error messages name them.
constexpr std::array<std::string_view, 5> kValuedFaultNames = {
    "unplug-after=N", "alarm=HEX", "boot-late=MS", "boot-late-once=MS", "boot-unplug-after=N"};

// One to four hexadecimal digits, with or without a leading 0x.
std::optional<uint16_t> parseHex16(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return static_cast<uint16_t>(value);
}

std::optional<int32_t> parseDecimalIn(std::string_view text, int32_t low, int32_t high) {
    const std::optional<int32_t> v = tryParseInt(text);
    if (!v || *v < low || *v > high) return std::nullopt;
    return v;
}

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Applies one option with its value; returns false with *error filled when the
// value does not fit.
bool applyOption(std::string_view name, std::string_view value, SimOptions& o, std::string* error) {
    const auto bad = [&](std::string_view expected) {
        setError(error, "invalid value '" + std::string(value) + "' for --" + std::string(name) +
                            " (expected " + std::string(expected) + ")");
        return false;
    };
    if (name == "line-delay") {
        setError(error, "--line-delay takes no value");
        return false;
    }
    if (name == "profile") {
        const auto v = parseDecimalIn(value, 0, 1);
        if (!v) return bad("0 or 1");
        o.profile = *v;
    } else if (name == "id-word") {
        const auto v = parseHex16(value);
        if (!v) return bad("a hexadecimal word such as 0x3032");
        o.idWord = *v;
    } else if (name == "sw-version") {
        const auto v = parseHex16(value);
        if (!v) return bad("a hexadecimal word such as 0x0105");
        o.swVersion = *v;
    } else if (name == "gear-ratio") {
        const auto v = parseDecimalIn(value, 0, 65535);
        if (!v) return bad("0..65535");
        o.gearRatio = static_cast<uint16_t>(*v);
    } else if (name == "node") {
        const auto v = parseDecimalIn(value, 1, 247);
        if (!v) return bad("1..247");
        o.node = static_cast<uint8_t>(*v);
    } else if (name == "nodes") {
        // N[@BAUD[:PARITY]],...: the first is the drive's own address.
        std::vector<OtherDrive> drives;
        std::string_view rest = value;
        while (!rest.empty() || drives.empty()) {
            const std::size_t comma = rest.find(',');
            std::string_view item = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            OtherDrive d;
            const std::size_t at = item.find('@');
            const auto node = parseDecimalIn(item.substr(0, at), 1, 247);
            if (!node) return bad("N[@BAUD[:PARITY]],... with N 1..247");
            d.node = static_cast<uint8_t>(*node);
            if (at != std::string_view::npos) {
                std::string_view line = item.substr(at + 1);
                const std::size_t colon = line.find(':');
                const auto baud = tryParseInt(line.substr(0, colon));
                if (!baud || (*baud != 9600 && *baud != 19200))
                    return bad("a baud rate of 9600 or 19200 after @");
                d.baud = static_cast<uint32_t>(*baud);
                if (colon != std::string_view::npos) {
                    d.parity = serial::parseParity(line.substr(colon + 1));
                    if (!d.parity) return bad("none, odd or even after the baud rate");
                }
            }
            for (const OtherDrive& seen : drives)
                if (seen.node == d.node) return bad("each address once");
            drives.push_back(d);
            if (comma == std::string_view::npos) break;
        }
        o.node = drives.front().node;
        if (drives.front().baud) o.baud = *drives.front().baud;
        if (drives.front().parity) o.parity = *drives.front().parity;
        o.otherDrives.assign(drives.begin() + 1, drives.end());
    } else if (name == "reply-delay") {
        const auto v = parseDecimalIn(value, 0, 50);
        if (!v) return bad("0..50 milliseconds");
        o.replyDelayMs = *v;
    } else if (name == "baud") {
        const auto v = tryParseInt(value);
        if (!v || (*v != 9600 && *v != 19200)) return bad("9600 or 19200");
        o.baud = static_cast<uint32_t>(*v);
    } else if (name == "parity") {
        const auto v = serial::parseParity(value);
        if (!v) return bad("none, odd or even");
        o.parity = *v;
    } else if (name == "late-by") {
        const auto v = parseDecimalIn(value, 0, 5000);
        if (!v) return bad("0..5000 milliseconds");
        o.lateByMs = *v;
    } else if (name == "spare-registers") {
        const auto v = parseDecimalIn(value, 0, 1000);
        if (!v) return bad("0..1000");
        o.spareRegisters = static_cast<uint16_t>(*v);
    } else if (name == "boot-code") {
        bool letters = value.size() == 4;
        for (const char c : value) letters = letters && c >= 'A' && c <= 'Z';
        if (!letters) return bad("four capital letters A-Z");
        o.bootCode = std::string(value);
    } else if (name == "write-image") {
        if (value.empty()) return bad("a file name");
        o.writeImagePath = std::string(value);
    } else if (name == "link") {
        if (value.empty()) return bad("a path");
        o.linkPath = std::string(value);
    } else if (name == "tcp") {
        const auto v = parseDecimalIn(value, 0, 65535);
        if (!v) return bad("a TCP port 0..65535 (0: a free one)");
        o.tcpPort = *v;
    } else if (name == "framing") {
        if (value != "mbap" && value != "rtu") return bad("mbap or rtu");
        o.framing = value == "mbap" ? net::Framing::Mbap : net::Framing::Rtu;
        o.framingGiven = true;
    } else if (name == "replug-ms") {
        const auto v = parseDecimalIn(value, 0, 600000);
        if (!v) return bad("0..600000 milliseconds");
        o.replugMs = *v;
    } else if (name == "fault") {
        std::string why;
        const auto v = parseFaultList(value, &why);
        if (!v) {
            setError(error, "--fault: " + why);
            return false;
        }
        o.faults = v->faults;
        o.bootFaults = v->bootFaults;
        o.bootLateMs = v->bootLateMs;
        o.bootUnplugAfter = v->bootUnplugAfter;
        o.unplugAfter = v->unplugAfter;
        o.startAlarms = v->alarms;
    } else {
        setError(error, "unknown option --" + std::string(name));
        return false;
    }
    return true;
}

}  // namespace

std::optional<FaultList> parseFaultList(std::string_view list, std::string* error) {
    FaultList out;
    if (list.empty()) return out;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        const std::size_t eq = item.find('=');
        const std::string_view name = item.substr(0, eq);
        const std::optional<std::string_view> value =
            eq == std::string_view::npos ? std::nullopt
                                         : std::optional<std::string_view>(item.substr(eq + 1));
        const auto bad = [&](std::string_view expected) {
            setError(error, "invalid value '" + std::string(value.value_or("")) + "' for " +
                                std::string(name) + " (expected " + std::string(expected) + ")");
            return std::nullopt;
        };
        bool known = false;
        for (const auto& [plain, fault] : kFaultNames) {
            if (name != plain) continue;
            if (value) {
                setError(error, "fault '" + std::string(name) + "' takes no value");
                return std::nullopt;
            }
            out.faults = static_cast<uint16_t>(out.faults | faultBit(fault));
            known = true;
        }
        for (const std::string_view valued : kValuedFaultNames) {
            if (name != valued.substr(0, valued.find('='))) continue;
            if (!value) {
                setError(error, "fault '" + std::string(name) + "' needs a value (" +
                                    std::string(valued) + ")");
                return std::nullopt;
            }
            if (name == "unplug-after") {
                const auto n = parseDecimalIn(*value, 1, 1000000);
                if (!n) return bad("1..1000000 replies");
                out.unplugAfter = *n;
            } else if (name == "boot-late" || name == "boot-late-once") {
                const auto ms = parseDecimalIn(*value, 0, 5000);
                if (!ms) return bad("0..5000 milliseconds");
                out.bootLateMs = static_cast<uint32_t>(*ms);
                const BootFault f = name == "boot-late" ? BootFault::Late : BootFault::LateOnce;
                out.bootFaults = static_cast<uint16_t>(out.bootFaults | bootFaultBit(f));
            } else if (name == "boot-unplug-after") {
                const auto n = parseDecimalIn(*value, 1, 1000000);
                if (!n) return bad("1..1000000 records");
                out.bootUnplugAfter = *n;
            } else {
                const auto bits = parseHex16(*value);
                if (!bits) return bad("a hexadecimal word such as 0x0040");
                out.alarms = *bits;
            }
            known = true;
        }
        if (const auto boot = bootFaultByName(item)) {
            out.bootFaults = static_cast<uint16_t>(out.bootFaults | bootFaultBit(*boot));
            known = true;
        }
        if (!known) {
            std::string names;
            for (const auto& entry : kFaultNames)
                names += (names.empty() ? "" : ", ") + std::string(entry.first);
            for (const std::string_view valued : kValuedFaultNames)
                names += ", " + std::string(valued);
            for (const std::string_view boot : bootFaultNames()) names += ", " + std::string(boot);
            setError(error, "unknown fault '" + std::string(item) + "' (known: " + names + ")");
            return std::nullopt;
        }
        if (comma == std::string_view::npos) return out;
        list.remove_prefix(comma + 1);
    }
}

std::optional<uint16_t> parseFaults(std::string_view list, std::string* error) {
    const std::optional<FaultList> parsed = parseFaultList(list, error);
    if (!parsed) return std::nullopt;
    return parsed->faults;
}

uint16_t defaultIdWord(int profile) { return profile == 0 ? 0x0102 : 0x3032; }

ParseResult parseSimArguments(int argc, const char* const* argv, SimOptions& options,
                              std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return ParseResult::Help;
        if (arg.size() < 3 || arg.substr(0, 2) != "--") {
            setError(error, "unexpected argument '" + std::string(arg) + "'");
            return ParseResult::Error;
        }
        arg.remove_prefix(2);
        if (arg == "line-delay") {
            options.lineDelay = true;
            continue;
        }
        std::string_view name = arg;
        std::string_view value;
        if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else {
            if (i + 1 >= argc) {
                setError(error, "option --" + std::string(name) + " needs a value");
                return ParseResult::Error;
            }
            value = argv[++i];
        }
        if (!applyOption(name, value, options, error)) return ParseResult::Error;
    }
    if (options.framingGiven && !options.tcpPort) {
        setError(error, "--framing goes with --tcp");
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

std::string simUsage(std::string_view program) {
    std::string text = "Usage: " + std::string(program) + " [options]\n";
    text +=
        "Plays a Selvane positioning drive (Modbus RTU slave) on a pseudo-terminal:\n"
        "an axis that jogs, positions, stops and raises alarms as the control word\n"
        "asks, on the drive's own clock.\n"
        "The first line printed is the port to open; runs until SIGINT or SIGTERM.\n"
        "\n"
        "  --profile 0|1        register layout (default 1)\n"
        "  --id-word HEX        identification word (default 0x3032 in profile 1,\n"
        "                       0x0102 in profile 0)\n"
        "  --sw-version HEX     software version word, major.minor (default 0x0105)\n"
        "  --gear-ratio N       gear ratio, holding register 24 of profile 0 (default 47)\n"
        "  --node N             Modbus address 1..247 (default 1)\n"
        "  --nodes LIST         several drives on the line, each with its own axis and\n"
        "                       setup: N[@BAUD[:PARITY]],... (1,3,7@19200:none); the\n"
        "                       first is the drive the other options describe, the\n"
        "                       others answer only at their own line settings (the\n"
        "                       first's by default) and without its faults\n"
        "  --reply-delay MS     pause before each reply, 0..50 ms (default 1)\n"
        "  --line-delay         hold each reply byte for its time on a real line at the\n"
        "                       baud rate (11 bits a character: 1.15 ms at 9600)\n"
        "  --late-by MS         how late the late faults answer, 0..5000 ms (default 130)\n"
        "  --spare-registers N  N holding registers from 1000 on, for long reads and\n"
        "                       writes, 0..1000 (default 0)\n"
        "  --baud 9600|19200    line speed (default 9600)\n"
        "  --parity none|odd|even  parity (default even)\n"
        "  --link PATH          also make PATH a symlink to the port (removed on exit);\n"
        "                       an existing PATH is replaced only when it is a symlink\n"
        "                       to a pseudo-terminal (one a simulator left behind)\n"
        "  --fault LIST         misbehave, comma separated: silent, wrong-address,\n"
        "                       bad-crc-low, bad-crc-both, extra-byte, split, late,\n"
        "                       exception, hangup, late-once (the next reply only),\n"
        "                       late-then-silent (the next reply late, the request\n"
        "                       after it unanswered), ignore-unknown (no reply for a\n"
        "                       register the layout lacks, instead of exception 2),\n"
        "                       unplug-after=N (after N replies the port disappears\n"
        "                       as an unplugged USB adapter does, and comes back),\n"
        "                       alarm=HEX (alarm bits raised at start),\n"
        "                       and the boot loader's faults below\n"
        "  --tcp PORT           also serve the line on TCP port PORT of 127.0.0.1 (0: a\n"
        "                       free one), one client at a time, as a gateway in front\n"
        "                       of the drive would; the first line printed is then\n"
        "                       the address to open (tcp://127.0.0.1:PORT)\n"
        "  --framing mbap|rtu   with --tcp: Modbus TCP (default), or the RTU frames as\n"
        "                       they are (rtu+tcp://); a Modbus TCP request the drive\n"
        "                       leaves unanswered for 1 s, or answers with a wrong CRC,\n"
        "                       gets exception 11 (the gateway's \"no answer\")\n"
        "  --replug-ms MS       how long an unplugged port stays away, 0..600000 ms\n"
        "                       (default 2000); it comes back at the same --link path\n"
        "  --boot-code CODE     the four capital letters that restart the drive into\n"
        "                       its boot loader (default BOOT)\n"
        "  --write-image FILE   write a firmware image for this drive to FILE and exit:\n"
        "                       8 KiB in 256-byte records, carrying the software version\n"
        "                       after --sw-version (minor + 1), for trying an upload\n"
        "  --help               this text\n"
        "\n"
        "The drive answers only while the port is set to its speed and parity.\n"
        "A Linux pseudo-terminal keeps the speed and the odd-parity flag that the\n"
        "application sets but clears the parity-enable flag, so only odd parity can\n"
        "be told from the rest: a drive set to odd answers only a port set to odd;\n"
        "a drive set to none or even answers a port set to none or even alike.\n"
        "\n"
        "A drive with a fieldbus interface (interface code above 0 in its\n"
        "identification word, as the layout-0 default 0x0102) obeys the motion bits\n"
        "written over the serial line only while bit 1 of holding register 41 is set.\n"
        "\n";
    text += bootLoaderHelp();
    return text;
}

}  // namespace selvane::sim
