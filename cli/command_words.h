#pragma once
// Looking commands and options up in the command table, and reading the
// words of a command line by it.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"

namespace selvane::cli {

const CommandDef* findCommand(std::string_view name);
// The option of that name among options, or nullptr.
const OptionDef* findOption(std::span<const OptionDef* const> options, std::string_view name);
// The option of that name in any form of the command, or nullptr.
const OptionDef* findCommandOption(const CommandDef& command, std::string_view name);

// "a, b or c" (last "or"), "a and b" (last "and").
std::string spokenList(const std::vector<std::string_view>& items, std::string_view last);
// The command's sub-commands as a reader says them: "check, run or save".
std::string subcommandList(const CommandDef& command);

// "--name=value" or "--name value" at words[i] (i moves past the value), the
// next word only when it is no option; nullopt when the value is missing.
// name gets the option's name.
std::optional<std::string> optionValue(const std::vector<std::string>& words, std::size_t& i,
                                       std::string& name);

// The value of the option word words[i] after a command's FILE, where the
// next word is a value whatever it looks like: "--name=value", or "--name"
// and the value in the next word (i moves past it); a flag stands alone.
// False when a value is missing, or a flag was given one.
bool valueAfterFile(const OptionDef& option, const std::vector<std::string>& words, std::size_t& i,
                    std::string& value);

// The table's own word reader, for the commands whose words are their
// arguments and options: a word that starts with "--" is an option (a flag as
// it is, a value as "--name=value" or in the next word), any other an
// argument, taken in order by the form's ArgumentDefs. The form is o.form.
bool readTableWords(const CommandDef& self, const std::vector<std::string>& words, CliOptions& o,
                    std::string& error);

}  // namespace selvane::cli
