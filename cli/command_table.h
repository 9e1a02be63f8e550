#pragma once
// The commands of selvane-cli, each defined once: its words and
// sub-commands, its arguments and options, what it needs of the line and of
// the drive, its help text and the functions that read its words and run it.
// The argument parser, --help, the manual page's command headings and the
// bash completion are all made from this table (the last two at build time,
// by selvane-cli-artefacts).
#include <atomic>
#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace selvane::cli {

struct CliOptions;
class DriveSession;

// What the shell offers for a word.
enum class Complete {
    Nothing,
    Words,  // the choices of its text: "9600|19200|all", "[normal|advanced|extended|all]"
    File,
    Port,
    Number,
    Code,  // a boot-mode code
    Step,  // a schedule step TARGET:SECONDS
};

// Takes one word of the command line into the options; false with a message
// for the user when the word is wrong. A flag's gets an empty word.
using TakeWord = bool (*)(const std::string& word, CliOptions& o, std::string& error);

struct OptionDef {
    std::string_view name;   // "--timeout"
    std::string_view value;  // what --help calls its value ("S", "9600|19200|all"); empty: a flag
    Complete complete = Complete::Nothing;
    TakeWord take = nullptr;
    // Shown without brackets ("--port PORT", "--step TARGET:SECONDS...").
    bool required = false;
    // Given once per item ("--step TARGET:SECONDS...").
    bool repeats = false;

    bool isFlag() const { return value.empty(); }
};

struct ArgumentDef {
    std::string_view text;  // as --help shows it: "START", "VALUE...", "+ | -"
    Complete complete = Complete::Nothing;
    // For the commands read by the table's own word reader (readTableWords);
    // the commands with words of their own read their arguments themselves.
    TakeWord take = nullptr;
    // The words it may take: more than one for "VALUE...".
    std::size_t most = 1;
};

// What a command needs before it can run.
enum class DriveUse {
    None,        // files only: no --port (firmware check, schedule save)
    Line,        // the line, and whatever answers on it (registers, scan, the boot loader)
    Identified,  // the drive identified as the window identifies it when it connects
};

// Whether a command writes the drive's control word.
enum class Control {
    None,
    // Its option bits and emergency state are taken from the drive first, so
    // that the command changes none of them.
    ControlWord,
    // As ControlWord, and a fieldbus drive must have given the serial link
    // command authority (the window's motion buttons).
    Authority,
};

// A command that opens what it needs itself.
using RunAlone = int (*)(const CliOptions& o, std::ostream& out, std::ostream& err,
                         const std::atomic<bool>* interrupted);
// A command on the drive identified on the open port (see startOnDrive).
using RunOnDrive = int (*)(DriveSession& s, const CliOptions& o, std::ostream& out,
                           std::ostream& err, const std::atomic<bool>* interrupted);

// One form of a command: a line of --help, a heading of the manual.
struct CommandForm {
    std::string_view subcommand = {};  // "check" after "firmware"; empty for a command without
    std::span<const ArgumentDef> arguments = {};
    // Its options after the command; the global --boot and --boot-code too,
    // which firmware upload also takes after its FILE.
    std::span<const OptionDef* const> options = {};
    // Its lines in --help, from the description column on.
    std::string_view help = {};
    DriveUse drive = DriveUse::Line;
    Control control = Control::None;
    // --node may list several drives: the command runs for each in turn.
    bool severalDrives = false;
    // Ctrl-C (and the other interrupt signals) is caught and ends the command
    // in order: a move stops the axis, an upload ends after its record.
    // Otherwise the command is short and the signal ends the program.
    bool interruptible = false;
    // Checks that need every word read (registers that run past 65535, the
    // boot code in force); false with a message.
    bool (*finish)(CliOptions& o, std::string& error) = nullptr;
    // Exactly one of them.
    RunAlone run = nullptr;
    RunOnDrive onDrive = nullptr;
};

// What --lang does with a command.
enum class Language {
    Named,              // names its words in that language (identify, status)
    Refused,            // refused
    RefusedNoLanguage,  // refused, saying that its values have no language
};

// What --repeat does with a command.
enum class Repeat {
    Runs,          // runs the command N times (the register commands)
    NotRegisters,  // refused: it applies to the register commands only
    NotThis,       // refused: it does not apply to this command
    NotAboveOne,   // as NotThis, when it would repeat (N > 1)
};

struct CommandDef;
// Reads the command's words (those after its name) into the options; false
// with a message. The command's form is set once its words name one.
using ReadWords = bool (*)(const CommandDef& self, const std::vector<std::string>& words,
                           CliOptions& o, std::string& error);

struct CommandDef {
    std::string_view name;
    std::span<const CommandForm> forms;
    ReadWords read;
    Language language;
    Repeat repeat;

    bool hasSubcommands() const { return !forms.empty() && !forms.front().subcommand.empty(); }
    // The form of sub-command word, or the one form of a command without
    // sub-commands; nullptr for a word that names none.
    const CommandForm* form(std::string_view word) const;
};

// Every command, in the order of --help and of the manual.
std::span<const CommandDef> commands();
// The options given before the command.
std::span<const OptionDef* const> globalOptions();
// Asks for the usage wherever it is given ("-h" too).
inline constexpr std::string_view helpOption = "--help";

}  // namespace selvane::cli
