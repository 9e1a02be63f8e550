#pragma once
// The command table in words: each form's synopsis, and the layout of
// --help's lines, which the usage text and the manual's headings share.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"

namespace selvane::cli {

// --help's lines are at most this wide; a command's description starts at
// this column.
constexpr std::size_t helpWidth = 80;
constexpr std::size_t descriptionColumn = 31;

// "--port PORT" for a required option, "[--baud 9600|19200]" for another,
// "--step TARGET:SECONDS..." for one given once per item.
std::string optionGroup(const OptionDef& option);
// The words that name a form: "move", "firmware upload".
std::string formWords(const CommandDef& command, const CommandForm& form);
// What follows them, group by group: its arguments, then its options.
std::vector<std::string> synopsisGroups(const CommandForm& form);
// "firmware upload FILE [--boot] [--boot-code CODE]"
std::string synopsis(const CommandDef& command, const CommandForm& form);

// The groups on lines of at most width columns, none split: the first line
// begins with lead, the others with indent spaces.
std::vector<std::string> wrapGroups(const std::string& lead, const std::vector<std::string>& groups,
                                    std::size_t indent, std::size_t width = helpWidth);
// One entry of --help: the synopsis's lines, then the description's lines
// (separated by '\n') at descriptionColumn. The description begins on the
// synopsis's last line when that ends by the column, two spaces after it at
// least, and on a line of its own otherwise.
std::string helpEntry(const std::vector<std::string>& synopsisLines, std::string_view description);
// A form's entry: "  " and its synopsis, the lines after the first under its
// first argument.
std::string formEntry(const CommandDef& command, const CommandForm& form);

}  // namespace selvane::cli
