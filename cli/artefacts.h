#pragma once
// What the build makes from the command table besides the program: the
// manual page's command headings and the bash completion's lists.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_table.h"

namespace selvane::cli {

// The manual page, from the page as written: in its COMMANDS section each
// form's paragraphs begin with ".SS" and the form's words (".SS firmware
// check"), one heading per form, in the table's order; each such heading
// becomes the form's whole synopsis (".SS firmware upload FILE [\-\-boot]
// ..."). nullopt, with what does not match in error, when the headings are
// not the table's forms in the table's order.
std::optional<std::string> manPage(std::string_view written, std::span<const CommandDef> commands,
                                   std::string& error);

// The bash completion, from a script whose lines "@COMMANDS@", "@OPTIONS@",
// "@ARGUMENTS@" and "@COMMAND_OPTIONS@" (indentation allowed) stand for the
// table's lists, one quoted entry per line:
//   commands         "name" or "name sub1 sub2 ..."
//   options          "--name" for a flag, "--name=VALUES" for an option with
//                    a value: its words, or @port, @number, @code or @step;
//                    an option of several commands (--baud) offers every word
//                    any of them takes; --help last
//   arguments        "name[ sub] N=WHAT" for the Nth word after the form's
//                    words: @file or its words
//   command options  "name[ sub]=--a --b" for the options after the form
// nullopt, with the reason in error, for a script that lacks one of the lines
// or an option that two commands complete differently.
std::optional<std::string> completionScript(std::string_view script,
                                            std::span<const CommandDef> commands,
                                            std::span<const OptionDef* const> global,
                                            std::string& error);

}  // namespace selvane::cli
