// What is made from selvane-cli's command table besides the parser: the
// layout of --help's entries, the manual page's command headings and the bash
// completion's lists. Each is fed a small table of its own, so that a fault
// of the layout or of the generators shows whatever the real table holds; the
// expected texts are those of the program's --help and manual as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/artefacts.h"
#include "cli/command_table.h"
#include "cli/command_text.h"

namespace selvane::cli {
namespace {

// A table of two commands, "move TARGET [--timeout S]" and
// "firmware check FILE | upload FILE [--boot]", with a "--baud" of its own.
constexpr OptionDef kTimeout{"--timeout", "S", Complete::Number};
constexpr OptionDef kBoot{"--boot", "", Complete::Nothing};
constexpr OptionDef kScanBaud{"--baud", "9600|19200|all", Complete::Words};
constexpr OptionDef kGlobalBaud{"--baud", "9600|19200", Complete::Words};
constexpr OptionDef kPort{"--port", "PORT", Complete::Port, nullptr, true};
constexpr ArgumentDef kTarget[] = {{"TARGET"}};
constexpr ArgumentDef kFile[] = {{"FILE", Complete::File}};
constexpr ArgumentDef kPage[] = {{"[normal|all]", Complete::Words}};
constexpr const OptionDef* kMoveOptions[] = {&kTimeout};
constexpr const OptionDef* kUploadOptions[] = {&kBoot, &kScanBaud};
constexpr const OptionDef* kGlobal[] = {&kPort, &kGlobalBaud};
constexpr CommandForm kMove[] = {{.arguments = kTarget, .options = kMoveOptions, .help = "go"}};
constexpr CommandForm kFirmware[] = {
    {.subcommand = "check", .arguments = kFile, .help = "look"},
    {.subcommand = "upload", .arguments = kFile, .options = kUploadOptions, .help = "send"},
};
constexpr CommandForm kShow[] = {{.arguments = kPage, .help = "show"}};
const CommandDef kTable[] = {
    {"move", kMove, nullptr, Language::Refused, Repeat::NotRegisters},
    {"firmware", kFirmware, nullptr, Language::Refused, Repeat::NotRegisters},
    {"show", kShow, nullptr, Language::Refused, Repeat::NotRegisters},
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::string line;
    for (const char c : text) {
        if (c != '\n') {
            line += c;
            continue;
        }
        all.push_back(line);
        line.clear();
    }
    if (!line.empty()) all.push_back(line);
    return all;
}

TEST(HelpLayout, DescriptionsStartAtColumn31AndLongSynopsesWrap) {
    struct Case {
        const char* what;
        std::vector<std::string> synopsis;
        const char* description;
        std::string entry;
    };
    const Case cases[] = {
        {"a short synopsis: padded to the column",
         {"  stop"},
         "stop the axis (it decelerates)",
         "  stop                         stop the axis (it decelerates)\n"},
        {"a synopsis that reaches the column: two spaces",
         {"  write-multiple START VALUE..."},
         "write registers (function 16)",
         "  write-multiple START VALUE...  write registers (function 16)\n"},
        {"a longer one: the description on lines of its own",
         {"  params load FILE [--dry-run] [--force]"},
         "check a backup\nand commit",
         "  params load FILE [--dry-run] [--force]\n"
         "                               check a backup\n"
         "                               and commit\n"},
        {"a synopsis over two lines: after the last",
         {"  scan [--nodes LIST]", "       [--csv]"},
         "list the drives\nline, model",
         "  scan [--nodes LIST]\n"
         "       [--csv]                 list the drives\n"
         "                               line, model\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(helpEntry(c.synopsis, c.description), c.entry);
    }
}

TEST(HelpLayout, GroupsWrapWholeWithinEightyColumns) {
    // The usage line and the scan entry of --help.
    EXPECT_EQ(wrapGroups("usage: selvane-cli",
                         {"--port PORT", "[--baud 9600|19200]", "[--parity none|odd|even]",
                          "[--node N]", "[--repeat N]", "[--lang en|it]", "[--trace]",
                          "[--net-timeout MS]", "[--reply-margin MS]"},
                         19),
              (std::vector<std::string>{
                  "usage: selvane-cli --port PORT [--baud 9600|19200] [--parity none|odd|even]",
                  "                   [--node N] [--repeat N] [--lang en|it] [--trace]",
                  "                   [--net-timeout MS] [--reply-margin MS]"}));
    EXPECT_EQ(wrapGroups("  scan",
                         {"[--nodes LIST]", "[--baud 9600|19200|all]",
                          "[--parity none|odd|even|all]", "[--csv]"},
                         7),
              (std::vector<std::string>{
                  "  scan [--nodes LIST] [--baud 9600|19200|all] [--parity none|odd|even|all]",
                  "       [--csv]"}));
}

TEST(HelpLayout, SynopsesShowArgumentsThenOptions) {
    EXPECT_EQ(synopsis(kTable[0], kMove[0]), "move TARGET [--timeout S]");
    EXPECT_EQ(synopsis(kTable[1], kFirmware[1]),
              "firmware upload FILE [--boot] [--baud 9600|19200|all]");
    EXPECT_EQ(optionGroup(kPort), "--port PORT");
    constexpr OptionDef step{"--step", "TARGET:SECONDS", Complete::Step, nullptr, true, true};
    EXPECT_EQ(optionGroup(step), "--step TARGET:SECONDS...");
}

constexpr std::string_view kWritten =
    ".TH T 1\n"
    ".SH OPTIONS\n"
    ".SS move\n"  // not under COMMANDS: left as it is
    ".SH COMMANDS\n"
    "Intro.\n"
    ".SS move\n"
    "Moves.\n"
    ".SS firmware check\n"
    "Checks.\n"
    ".SS \"firmware upload\"\n"
    "Sends.\n"
    ".SS show\n"
    ".SH SEE ALSO\n";

TEST(ManHeadings, EachHeadingBecomesItsFormsSynopsisInRoff) {
    std::string error;
    const std::optional<std::string> page = manPage(kWritten, kTable, error);
    ASSERT_TRUE(page) << error;
    EXPECT_EQ(lines(*page),
              (std::vector<std::string>{
                  ".TH T 1", ".SH OPTIONS", ".SS move", ".SH COMMANDS", "Intro.",
                  ".SS move TARGET [\\-\\-timeout S]", "Moves.", ".SS firmware check FILE",
                  "Checks.", ".SS firmware upload FILE [\\-\\-boot] [\\-\\-baud 9600|19200|all]",
                  "Sends.", ".SS show [normal|all]", ".SH SEE ALSO"}));
}

TEST(ManHeadings, APageThatDoesNotHeadTheTablesFormsInOrderIsRefused) {
    struct Case {
        const char* what;
        std::string from, to;  // a change to kWritten
        std::string error;
    };
    const Case cases[] = {
        {"a form missing", ".SS show\n", "", "the manual has no paragraph for \"show\""},
        {"two forms swapped", ".SS firmware check\nChecks.\n.SS \"firmware upload\"\n",
         ".SS \"firmware upload\"\nChecks.\n.SS firmware check\n",
         "the manual heads \"firmware upload\" where the command table has \"firmware check\""},
        {"a command the table lacks", ".SS show\n", ".SS show\n.SS rewind\n",
         "the manual heads \"rewind\", which is no command"},
        {"no commands section", ".SH COMMANDS\n", ".SH USAGE\n",
         "the manual has no COMMANDS section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string written(kWritten);
        const std::size_t at = written.find(c.from);
        ASSERT_NE(at, std::string::npos);
        written.replace(at, c.from.size(), c.to);
        std::string error;
        EXPECT_FALSE(manPage(written, kTable, error));
        EXPECT_EQ(error, c.error);
    }
}

constexpr std::string_view kScript =
    "a=(\n"
    "    @COMMANDS@\n"
    ")\n"
    "b=(\n"
    "  @OPTIONS@\n"
    ")\n"
    "c=(\n"
    "    @ARGUMENTS@\n"
    ")\n"
    "d=(\n"
    "    @COMMAND_OPTIONS@\n"
    ")\n";

TEST(CompletionLists, TheTablesWordsFillTheScriptsArrays) {
    std::string error;
    const std::optional<std::string> script = completionScript(kScript, kTable, kGlobal, error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(lines(*script), (std::vector<std::string>{
                                  "a=(",
                                  "    \"move\"",
                                  "    \"firmware check upload\"",
                                  "    \"show\"",
                                  ")",
                                  "b=(",
                                  // An option of two commands offers the words of both.
                                  "  \"--port=@port\"",
                                  "  \"--baud=9600 19200 all\"",
                                  "  \"--timeout=@number\"",
                                  "  \"--boot\"",
                                  "  \"--help\"",
                                  ")",
                                  "c=(",
                                  "    \"firmware check 1=@file\"",
                                  "    \"firmware upload 1=@file\"",
                                  "    \"show 1=normal all\"",
                                  ")",
                                  "d=(",
                                  "    \"move=--timeout\"",
                                  "    \"firmware upload=--boot --baud\"",
                                  ")",
                              }));
}

TEST(CompletionLists, AScriptOrATableTheyCannotFitIsRefused) {
    std::string error;
    EXPECT_FALSE(completionScript("a=(\n    @COMMANDS@\n)\n", kTable, kGlobal, error));
    EXPECT_EQ(error, "the completion script has no line @OPTIONS@");
    static constexpr OptionDef numberedBaud{"--baud", "N", Complete::Number};
    const OptionDef* const clash[] = {&kPort, &numberedBaud};
    EXPECT_FALSE(completionScript(kScript, kTable, clash, error));
    EXPECT_EQ(error, "the command table completes --baud in two ways");
}

}  // namespace
}  // namespace selvane::cli
