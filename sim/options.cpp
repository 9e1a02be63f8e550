#include "sim/options.h"

#include <utility>

#include "sim/boot_loader.h"
#include "sim/option_table.h"

namespace selvane::sim {
namespace {

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Applies the option `name` (def: its row of the table, nullptr when there is
// none) with its value; returns false with *error filled when there is no such
// option or the value does not fit.
bool applyOption(const SimOptionDef* def, std::string_view name, std::string_view value,
                 SimOptions& o, std::string* error) {
    // --help is read by itself (parseSimArguments); with a value it is no option.
    if (!def || def->takes == Takes::Help) {
        setError(error, "unknown option --" + std::string(name));
        return false;
    }
    switch (def->takes) {
        case Takes::Nothing:
            setError(error, "--" + std::string(name) + " takes no value");
            return false;
        case Takes::List: {
            std::string why;
            if (def->readList(*def, value, o, why)) return true;
            setError(error, std::move(why));
            return false;
        }
        case Takes::Value:
        case Takes::Help: break;
    }
    const std::optional<Value> v = readValue(def->rule, value);
    if (!v) {
        setError(error, invalidValue(*def, value, def->expected));
        return false;
    }
    def->store(o, *v);
    return true;
}

// "  --NAME VALUE" and the help's first line beside it from column 24, the
// help's other lines below it.
std::string optionHelp(const SimOptionDef& def) {
    constexpr std::size_t helpColumn = 23;
    const std::string_view value = def.value.empty() ? def.rule.choices : def.value;
    std::string text = "  --" + std::string(def.name);
    if (!value.empty()) text += " " + std::string(value);
    text.append(text.size() + 2 < helpColumn ? helpColumn - text.size() : 2, ' ');
    for (const char c : def.help) {
        text += c;
        if (c == '\n') text.append(helpColumn, ' ');
    }
    return text + "\n";
}

}  // namespace

uint16_t defaultIdWord(int profile) { return profile == 0 ? 0x0102 : 0x3032; }

ParseResult parseSimArguments(int argc, const char* const* argv, SimOptions& options,
                              std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h") return ParseResult::Help;
        if (arg.size() < 3 || arg.substr(0, 2) != "--") {
            setError(error, "unexpected argument '" + std::string(arg) + "'");
            return ParseResult::Error;
        }
        arg.remove_prefix(2);
        const std::size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const SimOptionDef* def = findSimOption(name);
        std::string_view value;
        if (eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
        } else if (def && def->takes == Takes::Help) {
            return ParseResult::Help;
        } else if (def && def->takes == Takes::Nothing) {
            def->store(options, {});
            continue;
        } else if (i + 1 >= argc) {
            setError(error, "option --" + std::string(name) + " needs a value");
            return ParseResult::Error;
        } else {
            value = argv[++i];
        }
        if (!applyOption(def, name, value, options, error)) return ParseResult::Error;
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
        "\n";
    for (const SimOptionDef& def : simOptionTable()) text += optionHelp(def);
    text +=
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
