/*
 * Turns the command table into two build products by walking a written source line by line and
 * replacing its marked lines. manPage pairs each command heading of the page with the next form of
 * the table, so one index tracks both orders. completionScript first has listsOf collect the
 * table's entries, then puts them where the placeholder lines stand. Both gather their result in a
 * local string and return it once the whole source has matched; a mismatch gives nullopt and a
 * text in error, never half a page.
 */
#include "cli/artefacts.h"

#include <algorithm>
#include <vector>

#include "cli/command_text.h"

namespace selvane::cli {
namespace {

// The lines are views into text, which must outlive them. A final newline adds no empty line:
// "a\nb\n" and "a\nb" both give a and b, and empty text gives no lines.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        // Without a further newline find gives npos; min turns that into the end of the text, so
        // the last line is kept and the loop then ends.
        const std::size_t end = std::min(text.find('\n', from), text.size());
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// roff text as a reader sees it: "\-" a hyphen, "\&" nothing, quotes and
// the blanks around it gone.
std::string plainRoff(std::string_view roff) {
    std::string plain;
    for (std::size_t k = 0; k < roff.size(); ++k) {
        if (roff[k] == '"') continue;
        if (roff[k] == '\\' && k + 1 < roff.size() && (roff[k + 1] == '-' || roff[k + 1] == '&')) {
            // Stepping k here consumes the escaped character too, or the hyphen would be added a
            // second time on the next round. A backslash before another character stays in the
            // text.
            if (roff[++k] == '-') plain += '-';
            continue;
        }
        plain += roff[k];
    }
    const std::size_t first = plain.find_first_not_of(' ');
    // Blank text has to leave here, since substr throws when it is given npos as its start.
    if (first == std::string::npos) return {};
    return plain.substr(first, plain.find_last_not_of(' ') - first + 1);
}

// A synopsis in roff: a hyphen is "\-" (a minus sign, as options are set).
std::string roffText(std::string_view text) {
    std::string roff;
    for (const char c : text) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    return roff;
}

// "[normal|advanced|extended|all]" gives four words without the brackets; text with no bar gives
// one word.
std::vector<std::string> wordsOf(std::string_view choices) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : choices) {
        if (c == '[' || c == ']') continue;
        if (c == '|') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no bar after it to push it.
    words.push_back(word);
    return words;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// What the shell offers for a word: "@port", or the words themselves.
std::string offered(Complete complete, std::string_view text) {
    switch (complete) {
        case Complete::Words: return joined(wordsOf(text));
        case Complete::File: return "@file";
        case Complete::Port: return "@port";
        case Complete::Number: return "@number";
        case Complete::Code: return "@code";
        case Complete::Step: return "@step";
        case Complete::Nothing: break;
    }
    return {};
}

// One option name with what it offers across all commands; words is filled just for
// Complete::Words.
struct Offer {
    std::string name;
    Complete complete;
    std::vector<std::string> words;
};

// Every option once, in the order met; an option of several commands offers
// the words of each.
bool mergeOption(std::vector<Offer>& offers, const OptionDef& option, std::string& error) {
    const auto same = [&](const Offer& o) { return o.name == option.name; };
    auto it = std::find_if(offers.begin(), offers.end(), same);
    if (it == offers.end()) {
        // push_back may move the elements, so the iterator is taken anew rather than kept from the
        // search.
        offers.push_back({std::string(option.name), option.complete, {}});
        it = offers.end() - 1;
    } else if (it->complete != option.complete) {
        error = "the command table completes " + it->name + " in two ways";
        return false;
    }
    // This runs for a new option and for a known one alike. The global --baud brings 9600 and
    // 19200, then scan's brings all, and the entry ends as 9600 19200 all.
    if (option.complete == Complete::Words)
        for (const std::string& w : wordsOf(option.value))
            if (std::find(it->words.begin(), it->words.end(), w) == it->words.end())
                it->words.push_back(w);
    return true;
}

std::string optionEntry(const Offer& o) {
    if (o.complete == Complete::Nothing) return o.name;
    return o.name + "=" +
           (o.complete == Complete::Words ? joined(o.words) : offered(o.complete, {}));
}

struct Lists {
    std::vector<std::string> commands, options, arguments, commandOptions;
};

// On failure lists may be partly filled, so the caller must drop it.
bool listsOf(std::span<const CommandDef> commands, std::span<const OptionDef* const> global,
             Lists& lists, std::string& error) {
    std::vector<Offer> offers;
    for (const OptionDef* option : global)
        if (!mergeOption(offers, *option, error)) return false;
    for (const CommandDef& c : commands) {
        std::string entry(c.name);
        for (const CommandForm& f : c.forms) {
            if (!f.subcommand.empty()) entry += " " + std::string(f.subcommand);
            const std::string words = formWords(c, f);
            // Arguments are numbered from 1, as in "firmware check 1=@file". One that offers
            // nothing gets no entry but still uses up its number.
            for (std::size_t k = 0; k < f.arguments.size(); ++k)
                if (const std::string what = offered(f.arguments[k].complete, f.arguments[k].text);
                    !what.empty())
                    lists.arguments.push_back(words + " " + std::to_string(k + 1) + "=" + what);
            std::vector<std::string> names;
            for (const OptionDef* option : f.options) {
                if (!mergeOption(offers, *option, error)) return false;
                names.emplace_back(option->name);
            }
            if (!names.empty()) lists.commandOptions.push_back(words + "=" + joined(names));
        }
        lists.commands.push_back(entry);
    }
    // The entries are written after the last command is merged, because any form may still add
    // words to an option met earlier.
    for (const Offer& o : offers) lists.options.push_back(optionEntry(o));
    lists.options.emplace_back(helpOption);
    return true;
}

// The entries as the lines of a bash array, each in double quotes.
bool arrayLines(const std::vector<std::string>& entries, std::string_view indent, std::string& out,
                std::string& error) {
    for (const std::string& e : entries) {
        // Bash still acts on these characters inside double quotes. Such an entry is refused, not
        // escaped, so the script gets the table's words as they stand.
        if (e.find_first_of("\"$`\\") != std::string::npos) {
            error = "the command table has a word bash would read: " + e;
            return false;
        }
        out += std::string(indent) + "\"" + e + "\"\n";
    }
    return true;
}

}  // namespace

std::optional<std::string> manPage(std::string_view written, std::span<const CommandDef> commands,
                                   std::string& error) {
    struct Heading {
        std::string words;
        std::string roff;
    };
    // The forms of all commands in one flat list, so that next alone tells which heading is due.
    std::vector<Heading> headings;
    for (const CommandDef& c : commands)
        for (const CommandForm& f : c.forms)
            headings.push_back({formWords(c, f), ".SS " + roffText(synopsis(c, f))});
    std::string page;
    bool inCommands = false;
    bool sawCommands = false;
    std::size_t next = 0;
    for (const std::string_view line : linesOf(written)) {
        if (line.starts_with(".SH")) {
            // Each .SH line decides anew, so .SS headings of other sections are copied untouched.
            inCommands = plainRoff(line.substr(3)) == "COMMANDS";
            sawCommands = sawCommands || inCommands;
        }
        if (!inCommands || !line.starts_with(".SS")) {
            page += std::string(line) + "\n";
            continue;
        }
        const std::string words = plainRoff(line.substr(3));
        // The size test comes first to keep next within the list. A heading that appears twice
        // counts as known but out of place, since next has already passed it.
        if (next >= headings.size() || words != headings[next].words) {
            const bool known = std::any_of(headings.begin(), headings.end(),
                                           [&](const Heading& h) { return h.words == words; });
            error = !known ? "the manual heads \"" + words + "\", which is no command"
                           : "the manual heads \"" + words + "\" where the command table has " +
                                 (next < headings.size() ? "\"" + headings[next].words + "\""
                                                         : std::string("no more commands"));
            return std::nullopt;
        }
        page += headings[next++].roff + "\n";
    }
    // Tested before the leftover headings, or a page without the section would be reported as
    // lacking its first form.
    if (!sawCommands) {
        error = "the manual has no COMMANDS section";
        return std::nullopt;
    }
    if (next < headings.size()) {
        error = "the manual has no paragraph for \"" + headings[next].words + "\"";
        return std::nullopt;
    }
    return page;
}

std::optional<std::string> completionScript(std::string_view script,
                                            std::span<const CommandDef> commands,
                                            std::span<const OptionDef* const> global,
                                            std::string& error) {
    Lists lists;
    if (!listsOf(commands, global, lists, error)) return std::nullopt;
    const std::pair<std::string_view, const std::vector<std::string>*> places[] = {
        {"@COMMANDS@", &lists.commands},
        {"@OPTIONS@", &lists.options},
        {"@ARGUMENTS@", &lists.arguments},
        {"@COMMAND_OPTIONS@", &lists.commandOptions},
    };
    // Shares its index with places.
    std::vector<bool> filled(std::size(places), false);
    std::string text;
    for (const std::string_view line : linesOf(script)) {
        const std::size_t start = line.find_first_not_of(' ');
        // The whole rest of the line must equal a placeholder; with a trailing blank it is copied
        // as ordinary text.
        const std::string_view word = start == std::string_view::npos ? "" : line.substr(start);
        const auto place = std::find_if(std::begin(places), std::end(places),
                                        [&](const auto& p) { return p.first == word; });
        if (place == std::end(places)) {
            text += std::string(line) + "\n";
            continue;
        }
        filled[static_cast<std::size_t>(place - std::begin(places))] = true;
        // The blanks before the placeholder become the indentation of each entry. An empty list
        // leaves no line at all.
        if (!arrayLines(*place->second, line.substr(0, start), text, error)) return std::nullopt;
    }
    for (std::size_t k = 0; k < filled.size(); ++k) {
        if (filled[k]) continue;
        error = "the completion script has no line " + std::string(places[k].first);
        return std::nullopt;
    }
    return text;
}

}  // namespace selvane::cli
