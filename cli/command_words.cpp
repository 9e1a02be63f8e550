/*
 * Finds commands, forms and options in the command table and reads a command's words by it. The
 * lookups scan in table order and return pointers into the table, nullptr when nothing matches.
 * readTableWords hands each option to its take function as it meets it, but the arguments only
 * after their number is checked, so the options may be partly filled in when it fails.
 */
#include "cli/command_words.h"

#include <algorithm>

#include "cli/cli.h"

namespace selvane::cli {

const CommandForm* CommandDef::form(std::string_view word) const {
    // Without sub-commands the word is ignored.
    if (!hasSubcommands()) return forms.empty() ? nullptr : &forms.front();
    for (const CommandForm& f : forms)
        if (f.subcommand == word) return &f;
    return nullptr;
}

const CommandDef* findCommand(std::string_view name) {
    for (const CommandDef& c : commands())
        if (c.name == name) return &c;
    return nullptr;
}

const OptionDef* findOption(std::span<const OptionDef* const> options, std::string_view name) {
    for (const OptionDef* option : options)
        if (option->name == name) return option;
    return nullptr;
}

const OptionDef* findCommandOption(const CommandDef& command, std::string_view name) {
    // If several forms have an option of this name, the earliest form's definition is returned.
    for (const CommandForm& f : command.forms)
        if (const OptionDef* option = findOption(f.options, name)) return option;
    return nullptr;
}

std::string spokenList(const std::vector<std::string_view>& items, std::string_view last) {
    std::string text;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) text += k + 1 == items.size() ? " " + std::string(last) + " " : ", ";
        text += items[k];
    }
    return text;
}

std::string subcommandList(const CommandDef& command) {
    std::vector<std::string_view> words;
    for (const CommandForm& f : command.forms) words.push_back(f.subcommand);
    return spokenList(words, "or");
}

std::optional<std::string> optionValue(const std::vector<std::string>& words, std::size_t& i,
                                       std::string& name) {
    const std::string& w = words[i];
    name = w;
    // Split at the first '=', so the value may contain others; "--name=" gives an empty value, not
    // a missing one.
    if (const std::size_t eq = w.find('='); eq != std::string::npos) {
        name = w.substr(0, eq);
        return w.substr(eq + 1);
    }
    // The value is the next word, unless that is another option.
    if (i + 1 >= words.size() || words[i + 1].rfind("--", 0) == 0) return std::nullopt;
    return words[++i];
}

bool valueAfterFile(const OptionDef& option, const std::vector<std::string>& words, std::size_t& i,
                    std::string& value) {
    const std::string& w = words[i];
    const std::size_t eq = w.find('=');
    // For a flag, value is left untouched.
    if (option.isFlag()) return eq == std::string::npos;
    if (eq != std::string::npos) {
        value = w.substr(eq + 1);
        return true;
    }
    if (i + 1 >= words.size()) return false;
    value = words[++i];
    return true;
}

bool readTableWords(const CommandDef& self, const std::vector<std::string>& words, CliOptions& o,
                    std::string& error) {
    // The caller must have set o.form.
    const CommandForm& form = *o.form;
    const std::string command(self.name);
    std::vector<std::string> args;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // A negative target is an argument, not an option.
        if (words[i].rfind("--", 0) != 0) {
            args.push_back(words[i]);
            continue;
        }
        // Flags are matched before optionValue could take the next word as their value. "--boot=1"
        // does not match here and ends below as an unknown option.
        if (const OptionDef* flag = findOption(form.options, words[i]); flag && flag->isFlag()) {
            if (!flag->take({}, o, error)) return false;
            continue;
        }
        std::string name;
        const std::optional<std::string> v = optionValue(words, i, name);
        const OptionDef* option = findOption(form.options, name);
        // Tested before the missing value, so a misspelled name is reported as unknown even when
        // it is the last word.
        if (option == nullptr || option->isFlag()) {
            error = "unknown option " + name + " for " + command;
            return false;
        }
        if (!v) {
            error = name + " needs a value";
            return false;
        }
        if (!option->take(*v, o, error)) return false;
    }
    // Each argument takes one word, the last as many as it may.
    std::size_t most = 0;
    for (const ArgumentDef& a : form.arguments) most += a.most;
    // With START (most 1) and VALUE... (most 3), 2 to 4 words pass.
    if (args.size() < form.arguments.size() || args.size() > most) {
        error = "wrong number of arguments for " + command;
        return false;
    }
    for (std::size_t k = 0; k < args.size(); ++k) {
        // Words beyond the last definition go to that one, so only the last may have most above 1.
        // A form without arguments has no words left here, so size() - 1 is not reached at zero.
        const ArgumentDef& a = form.arguments[std::min(k, form.arguments.size() - 1)];
        if (!a.take(args[k], o, error)) return false;
    }
    return true;
}

}  // namespace selvane::cli
