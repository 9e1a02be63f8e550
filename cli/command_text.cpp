/*
 * Turns entries of the command table into text: option groups, a one-line synopsis and the
 * two-column entry of --help. formEntry runs the whole path, from synopsisGroups through
 * wrapGroups to helpEntry, while synopsis joins the same groups on a single line. No state is kept
 * between calls.
 */
#include "cli/command_text.h"

#include <algorithm>

namespace selvane::cli {

std::string optionGroup(const OptionDef& option) {
    std::string text(option.name);
    if (!option.isFlag()) text += " " + std::string(option.value);
    if (option.repeats) text += "...";
    return option.required ? text : "[" + text + "]";
}

std::string formWords(const CommandDef& command, const CommandForm& form) {
    std::string words(command.name);
    if (!form.subcommand.empty()) words += " " + std::string(form.subcommand);
    return words;
}

std::vector<std::string> synopsisGroups(const CommandForm& form) {
    std::vector<std::string> groups;
    for (const ArgumentDef& a : form.arguments) groups.emplace_back(a.text);
    for (const OptionDef* option : form.options) groups.push_back(optionGroup(*option));
    return groups;
}

std::string synopsis(const CommandDef& command, const CommandForm& form) {
    std::string text = formWords(command, form);
    for (const std::string& g : synopsisGroups(form)) text += " " + g;
    return text;
}

std::vector<std::string> wrapGroups(const std::string& lead, const std::vector<std::string>& groups,
                                    std::size_t indent, std::size_t width) {
    std::vector<std::string> lines{lead};
    for (const std::string& g : groups) {
        // Fetched anew for each group, since push_back may move the strings.
        std::string& line = lines.back();
        // A group too long for any line still goes whole on one of its own.
        if (line.size() + 1 + g.size() <= width) {
            line += " " + g;
        } else {
            lines.push_back(std::string(indent, ' ') + g);
        }
    }
    return lines;
}

std::string helpEntry(const std::vector<std::string>& synopsisLines, std::string_view description) {
    std::string text;
    for (std::size_t k = 0; k + 1 < synopsisLines.size(); ++k) text += synopsisLines[k] + "\n";
    // Needs at least one line, which wrapGroups always gives.
    std::string line = synopsisLines.back();
    if (line.size() > descriptionColumn) {
        text += line + "\n";
        line.clear();
    }
    std::size_t from = 0;
    while (from <= description.size()) {
        const std::size_t end = std::min(description.find('\n', from), description.size());
        // A 20-character line gets 11 spaces, a 30-character one the minimum of 2. Longer than the
        // column was flushed above, so the subtraction cannot wrap.
        const std::size_t gap = line.empty()
                                    ? descriptionColumn
                                    : std::max<std::size_t>(2, descriptionColumn - line.size());
        text +=
            line + std::string(gap, ' ') + std::string(description.substr(from, end - from)) + "\n";
        line.clear();
        // Past the last line this is size() + 1, which ends the loop; an empty description still
        // gets one pass, which prints the synopsis line.
        from = end + 1;
    }
    return text;
}

std::string formEntry(const CommandDef& command, const CommandForm& form) {
    const std::string words = formWords(command, form);
    const std::string lead = "  " + words;
    // "  firmware upload" has 17 characters, so its further lines are indented by 18, where FILE
    // starts.
    return helpEntry(wrapGroups(lead, synopsisGroups(form), lead.size() + 1), form.help);
}

}  // namespace selvane::cli
