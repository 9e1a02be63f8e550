// parseArguments: the command line read by the command table.
#include <algorithm>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/command_words.h"

namespace selvane::cli {
namespace {

Parsed fail(std::string& error, std::string text) {
    error = std::move(text);
    return Parsed::Error;
}

// An option given before the command that one of the commands read by the
// table's own word reader takes after it ("--timeout belongs after move").
const CommandDef* commandOfOption(const std::string& name) {
    for (const CommandDef& c : commands()) {
        if (c.read != readTableWords) continue;
        const OptionDef* option = findCommandOption(c, name);
        if (option != nullptr && !option->isFlag()) return &c;
    }
    return nullptr;
}

// The options before the command, from argv[i] on; i ends at the command.
bool readGlobalOptions(const std::vector<std::string>& argv, std::size_t& i, CliOptions& o,
                       std::string& error) {
    const std::span<const OptionDef* const> global = globalOptions();
    for (; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a.rfind("--", 0) != 0) break;
        if (const OptionDef* flag = findOption(global, a); flag != nullptr && flag->isFlag()) {
            if (!flag->take({}, o, error)) return false;
            continue;
        }
        for (const OptionDef* flag : global) {
            if (flag->isFlag() && a.rfind(std::string(flag->name) + "=", 0) == 0) {
                error = std::string(flag->name) + " takes no value";
                return false;
            }
        }
        std::string name;
        const std::optional<std::string> v = optionValue(argv, i, name);
        const OptionDef* option = findOption(global, name);
        if (option == nullptr) {
            const CommandDef* owner = commandOfOption(name);
            error = owner != nullptr ? name + " belongs after " + std::string(owner->name)
                                     : "unknown option " + name;
            return false;
        }
        if (!v) {
            error = name + " needs a value";
            return false;
        }
        if (!option->take(*v, o, error)) return false;
    }
    return true;
}

// The commands whose forms say so, as a reader lists them: "identify and
// status", "identify, status and params save".
template <typename Has>
std::string formsThat(Has has) {
    std::vector<std::string> names;
    for (const CommandDef& c : commands())
        for (const CommandForm& f : c.forms)
            if (has(c, f))
                names.push_back(std::string(c.name) +
                                (f.subcommand.empty() ? "" : " " + std::string(f.subcommand)));
    return spokenList({names.begin(), names.end()}, "and");
}

// Whether the options before the command apply to it, then what it needs.
Parsed checkForm(const CommandDef& c, const CommandForm& form, CliOptions& o, std::string& error) {
    if (o.langGiven && c.language != Language::Named) {
        const std::string named = formsThat(
            [](const CommandDef& d, const CommandForm&) { return d.language == Language::Named; });
        return fail(
            error,
            "--lang applies to " + named + " only" +
                (c.language == Language::RefusedNoLanguage ? " (values have no language)" : ""));
    }
    const bool repeats = c.repeat == Repeat::NotAboveOne ? o.repeat != 1 : o.repeatGiven;
    if (repeats && c.repeat != Repeat::Runs)
        return fail(error, c.repeat == Repeat::NotRegisters
                               ? "--repeat applies to the register commands only"
                               : "--repeat does not apply to " + std::string(c.name));
    if ((o.boot || o.bootCodeOption) && findOption(form.options, "--boot") == nullptr) {
        const std::string taking = formsThat([](const CommandDef&, const CommandForm& f) {
            return findOption(f.options, "--boot") != nullptr;
        });
        return fail(error, "--boot and --boot-code apply to " + taking + " only");
    }
    if (form.finish != nullptr && !form.finish(o, error)) return Parsed::Error;
    if (form.drive != DriveUse::None && o.port.empty()) return fail(error, "--port is required");
    if (o.nodes.size() > 1 && !form.severalDrives) {
        const std::string several =
            formsThat([](const CommandDef&, const CommandForm& f) { return f.severalDrives; });
        return fail(error, "a list of nodes applies to " + several + " only");
    }
    return Parsed::Run;
}

}  // namespace

Parsed parseArguments(const std::vector<std::string>& argv, CliOptions& o, std::string& error) {
    if (std::find_if(argv.begin(), argv.end(), [](const std::string& a) {
            return a == helpOption || a == "-h";
        }) != argv.end())
        return Parsed::Help;
    std::size_t i = 0;
    if (!readGlobalOptions(argv, i, o, error)) return Parsed::Error;
    if (i >= argv.size()) return fail(error, "no command");
    o.command = argv[i++];
    const CommandDef* c = findCommand(o.command);
    if (c == nullptr) return fail(error, "unknown command " + o.command);
    const std::vector<std::string> words(argv.begin() + static_cast<std::ptrdiff_t>(i), argv.end());
    // The form its first word names; a word that names none is the reader's
    // to refuse.
    o.form = c->hasSubcommands() ? (words.empty() ? nullptr : c->form(words.front())) : c->form({});
    if (!c->read(*c, words, o, error)) return Parsed::Error;
    return checkForm(*c, *o.form, o, error);
}

}  // namespace selvane::cli
