/*
 * Holds the command line's grammar as constant tables, together with the functions that check and
 * store each word. An option or argument entry joins the text shown for it and its completion kind
 * to a take function, which puts one word into CliOptions or sets error and returns false. A form
 * groups such entries with its help, its needs of the drive, an optional finish check over the
 * values taken, and the function that carries it out. Finish functions read what the take
 * functions stored, so they must come after them. kCommands ties the forms to command names, and
 * its order also drives the manual and the completion.
 */
#include "cli/command_table.h"

#include <cstdint>

#include "cli/cli.h"
#include "cli/command_words.h"
#include "cli/drive_commands.h"
#include "cli/firmware_command.h"
#include "cli/node_list.h"
#include "cli/params_command.h"
#include "cli/register_commands.h"
#include "cli/scan_command.h"
#include "cli/schedule_command.h"
#include "common/strict_int.h"
#include "firmware/boot_code.h"
#include "modbus/frame.h"
#include "schedule/editor.h"
#include "serial/parity.h"

namespace selvane::cli {
namespace {

// Both bounds are inclusive. out is written on success alone, so a refused word leaves the
// caller's number as it was.
bool numberIn(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    const auto v = tryParseInt(text);
    if (!v || *v < low || *v > high) return false;
    out = *v;
    return true;
}

// Returns false in every case, which lets a take or finish function set its message and fail in
// one return statement.
bool refuse(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

// --- The options before the command ------------------------------------

bool takePort(const std::string& w, CliOptions& o, std::string& error) {
    // Emptiness is the one thing tested; other text, a device or a gateway address, is stored as
    // it stands.
    if (w.empty()) return refuse(error, "--port needs a value");
    o.port = w;
    return true;
}

bool takeBaud(const std::string& w, CliOptions& o, std::string& error) {
    // The word is compared as text, so "09600" is refused although its number would fit.
    if (w != "9600" && w != "19200") return refuse(error, "--baud is 9600 or 19200");
    // Whatever is not 9600 counts as 19200 here, which holds because of the test above; a third
    // rate has to be added to both lines.
    o.baud = w == "9600" ? 9600 : 19200;
    return true;
}

bool takeParity(const std::string& w, CliOptions& o, std::string& error) {
    const auto p = serial::parseParity(w);
    if (!p) return refuse(error, "--parity is none, odd or even");
    o.parity = *p;
    return true;
}

bool takeNode(const std::string& w, CliOptions& o, std::string& error) {
    if (!parseNodeList(w, o.nodes))
        return refuse(error, "--node is 1..247, or a list of them such as 1,3,10-20");
    // front() needs a list with at least one node, which a successful parse has to leave.
    // "1,3,10-20" sets node to 1, and run() then goes through nodes one by one because there are
    // several.
    o.node = o.nodes.front();
    return true;
}

bool takeRepeat(const std::string& w, CliOptions& o, std::string& error) {
    int64_t n = 0;
    // The upper bound fits an int, so the cast below loses nothing.
    if (!numberIn(w, 1, 1000000, n)) return refuse(error, "--repeat is a positive count");
    o.repeat = static_cast<int>(n);
    // Tells a written "--repeat 1" from the default of 1, which repeat alone cannot show.
    o.repeatGiven = true;
    return true;
}

bool takeLang(const std::string& w, CliOptions& o, std::string& error) {
    if (w != "en" && w != "it") return refuse(error, "--lang is en or it");
    o.lang = w;
    o.langGiven = true;
    return true;
}

// A flag has no use for its word. The assignment yields true, which is also the result that
// reports success; the other flags below work the same way.
bool takeTrace(const std::string&, CliOptions& o, std::string&) { return o.trace = true; }

bool takeNetTimeout(const std::string& w, CliOptions& o, std::string& error) {
    int64_t n = 0;
    // 0 is allowed and adds no time to the line's own reply window.
    if (!numberIn(w, 0, 60000, n)) return refuse(error, "--net-timeout is 0..60000 ms");
    o.netTimeoutMs = static_cast<uint32_t>(n);
    return true;
}

bool takeReplyMargin(const std::string& w, CliOptions& o, std::string& error) {
    int64_t n = 0;
    if (!numberIn(w, 0, 10000, n)) return refuse(error, "--reply-margin is 0..10000 ms");
    o.replyMarginMs = static_cast<uint32_t>(n);
    return true;
}

bool takeBoot(const std::string&, CliOptions& o, std::string&) { return o.boot = true; }

bool takeBootCode(const std::string& w, CliOptions& o, std::string&) {
    // Stored unchecked: --boot may still follow on the command line, and the environment's code
    // may matter too. finishUpload judges them together.
    o.bootCodeOption = w;
    return true;
}

// --- The commands' arguments and options --------------------------------

bool takeRegisterValue(const std::string& w, CliOptions& o, std::string& error) {
    // Serves start addresses, counts and values alike, as each is a 16-bit number here. The words
    // are appended in the order given, and the finish functions rely on that: args[0] is the
    // start, args[1] the count or the first value.
    int64_t n = 0;
    if (!numberIn(w, 0, 65535, n)) return refuse(error, "not a value 0..65535: " + w);
    o.args.push_back(n);
    return true;
}

bool takeTarget(const std::string& w, CliOptions& o, std::string& error) {
    // No bounds are given since the whole 32-bit range is accepted at this point; the target
    // window belongs to the drive and is not known while words are read.
    const auto t = tryParseInt(w);
    if (!t) return refuse(error, "TARGET is a whole number of pulses in 32 bits: " + w);
    o.target = *t;
    return true;
}

bool takeJogDirection(const std::string& w, CliOptions& o, std::string& error) {
    if (w != "+" && w != "-") return refuse(error, "jog goes + or -, not " + w);
    // The sign becomes +1 or -1, so the initial 0 in CliOptions still means that no direction was
    // taken.
    o.jogDirection = w == "+" ? 1 : -1;
    return true;
}

bool takeJogTime(const std::string& w, CliOptions& o, std::string& error) {
    int64_t ms = 0;
    // From one millisecond to one hour (3600 s times 1000). A jog of 0 ms is refused.
    if (!numberIn(w, 1, 3600000, ms)) return refuse(error, "MILLISECONDS is 1..3600000: " + w);
    o.jogMs = static_cast<uint32_t>(ms);
    return true;
}

bool takeTimeout(const std::string& w, CliOptions& o, std::string& error) {
    int64_t n = 0;
    if (!numberIn(w, 1, 86400, n)) return refuse(error, "--timeout is 1..86400 seconds");
    o.timeoutS = static_cast<uint32_t>(n);
    return true;
}

bool takeCount(const std::string& w, CliOptions& o, std::string& error) {
    int64_t n = 0;
    // 0 is refused because a count of 0 in CliOptions means watching until interrupted.
    if (!numberIn(w, 1, 1000000, n)) return refuse(error, "--count is 1..1000000 ticks");
    o.count = static_cast<int>(n);
    return true;
}

bool takeCsv(const std::string&, CliOptions& o, std::string&) { return o.csv = true; }

bool takeScanNodes(const std::string& w, CliOptions& o, std::string& error) {
    // Fills scanNodes and leaves nodes alone. A long list in nodes would make run() start the
    // command once per node, while a scan goes through its list in a single run.
    if (!parseNodeList(w, o.scanNodes))
        return refuse(error, "--nodes is a list of node ids 1..247 and ranges: 1-247, 1,3,10-20");
    return true;
}

// Scan's own --baud fills a list and leaves baud, the line given before the command, unchanged.
// The list is assigned, not extended, so a later word replaces an earlier one.
bool takeScanBaud(const std::string& w, CliOptions& o, std::string& error) {
    if (w == "all") {
        o.scanBauds = {9600, 19200};
    } else if (w == "9600" || w == "19200") {
        // The U suffixes matter: an int chosen at run time may not be narrowed to uint32_t inside
        // braces, and the line would not compile without them.
        o.scanBauds = {w == "9600" ? 9600U : 19200U};
    } else {
        return refuse(error, "--baud is 9600, 19200 or all");
    }
    return true;
}

bool takeScanParity(const std::string& w, CliOptions& o, std::string& error) {
    if (w == "all") {
        // Three parities, which together with both rates of "--baud all" make six lines to try.
        o.scanParities = {serial::Parity::None, serial::Parity::Odd, serial::Parity::Even};
    } else if (const auto p = serial::parseParity(w)) {
        o.scanParities = {*p};
    } else {
        return refuse(error, "--parity is none, odd, even or all");
    }
    return true;
}

bool takeLoop(const std::string&, CliOptions& o, std::string&) { return o.scheduleLoop = true; }

// "TARGET:SECONDS", each a 32-bit integer; a schedule holds a few steps.
bool takeStep(const std::string& w, CliOptions& o, std::string& error) {
    const std::size_t colon = w.find(':');
    // The guard on the colon is needed on both sides. Without it a word such as "5" would be
    // parsed whole twice, since npos + 1 wraps to 0, and would pass as the step 5:5.
    const auto target = colon == std::string::npos ? std::nullopt : tryParseInt(w.substr(0, colon));
    const auto seconds =
        colon == std::string::npos ? std::nullopt : tryParseInt(w.substr(colon + 1));
    // Covers a missing colon as well as a bad number, as both leave an empty optional. "1000:5"
    // passes and becomes target 1000 with a wait of 5 seconds.
    if (!target || !seconds)
        return refuse(error, "--step is TARGET:SECONDS, two whole numbers in 32 bits: " + w);
    // Tested before the step is added, so a list that already holds maxSteps is refused its next
    // step and stays as it is.
    if (o.scheduleSteps.size() == schedule::maxSteps)
        return refuse(error,
                      "a schedule holds at most " + std::to_string(schedule::maxSteps) + " steps");
    o.scheduleSteps.emplace_back(*target, *seconds);
    return true;
}

bool takeDryRun(const std::string&, CliOptions& o, std::string&) { return o.dryRun = true; }
bool takeForce(const std::string&, CliOptions& o, std::string&) { return o.force = true; }

// --- Checks once every word is read ---------------------------------------

// The registers of one command end at 65535.
bool registersEndInRange(const CliOptions& o, int64_t registers, std::string& error) {
    // The last register is start + registers - 1: start 65530 with 6 registers ends at 65535 and
    // passes, with 7 it ends at 65536 and is refused. The sum is made in 64 bits and cannot
    // overflow for these values.
    if (o.args[0] + registers - 1 <= 65535) return true;
    return refuse(error, "the registers run past 65535 (start " + std::to_string(o.args[0]) + ", " +
                             std::to_string(registers) + " registers)");
}

bool finishRead(CliOptions& o, std::string& error) {
    // The count is tested first, so a bad COUNT is named as such and not as a run past the last
    // register. The message spells out the limit and has to follow modbus::maxReadCount.
    if (o.args[1] < 1 || o.args[1] > modbus::maxReadCount) return refuse(error, "COUNT is 1..125");
    return registersEndInRange(o, o.args[1], error);
}

bool finishWriteSingle(CliOptions& o, std::string& error) {
    // args[1] is the value to write here, not a count, so the number of registers is fixed at 1.
    return registersEndInRange(o, 1, error);
}

bool finishWriteMultiple(CliOptions& o, std::string& error) {
    // args holds the start and then the values, hence the 1 taken off. Start 100 with three values
    // gives four args and three registers, 100 to 102.
    return registersEndInRange(o, static_cast<int64_t>(o.args.size()) - 1, error);
}

// The boot code in force: --boot-code, else SELVANE_BOOT_CODE, else the
// placeholder.
bool finishUpload(CliOptions& o, std::string& error) {
    // Can be tested only now, because the two options may come in either order.
    if (o.bootCodeOption && !o.boot) return refuse(error, "--boot-code goes with --boot");
    // A plain upload ends here and never looks at SELVANE_BOOT_CODE, so a bad code in the
    // environment cannot stop it.
    if (!o.boot) return true;
    // A null pointer stands for a source that is not there; one that is set but empty is passed on
    // as an empty string. The pointers lead into o, which outlives the call.
    const auto code =
        firmware::resolveBootCode(o.bootCodeOption ? o.bootCodeOption->c_str() : nullptr,
                                  o.bootCodeFromEnv ? o.bootCodeFromEnv->c_str() : nullptr, &error);
    if (!code) return false;
    o.bootCode = *code;
    return true;
}

// --- The table ------------------------------------------------------------

// clang-format off
constexpr OptionDef kPort{"--port", "PORT", Complete::Port, takePort, true};
// The value text is also the source of the completion's words, split at the bars by wordsOf, so it
// must list just what takeBaud accepts. The same holds for the other entries with Complete::Words.
constexpr OptionDef kBaud{"--baud", "9600|19200", Complete::Words, takeBaud};
constexpr OptionDef kParity{"--parity", "none|odd|even", Complete::Words, takeParity};
constexpr OptionDef kNode{"--node", "N", Complete::Number, takeNode};
constexpr OptionDef kRepeat{"--repeat", "N", Complete::Number, takeRepeat};
constexpr OptionDef kLang{"--lang", "en|it", Complete::Words, takeLang};
// A flag has an empty value text and Complete::Nothing, so the completion shows its bare name
// without "=".
constexpr OptionDef kTrace{"--trace", "", Complete::Nothing, takeTrace};
constexpr OptionDef kNetTimeout{"--net-timeout", "MS", Complete::Number, takeNetTimeout};
constexpr OptionDef kReplyMargin{"--reply-margin", "MS", Complete::Number, takeReplyMargin};
constexpr OptionDef kBoot{"--boot", "", Complete::Nothing, takeBoot};
constexpr OptionDef kBootCode{"--boot-code", "CODE", Complete::Code, takeBootCode};

constexpr OptionDef kTimeout{"--timeout", "S", Complete::Number, takeTimeout};
constexpr OptionDef kCount{"--count", "N", Complete::Number, takeCount};
constexpr OptionDef kCsv{"--csv", "", Complete::Nothing, takeCsv};
constexpr OptionDef kScanNodes{"--nodes", "LIST", Complete::Number, takeScanNodes};
// Same name as the global --baud but with a third word. The completion merges the two into one
// entry, which works as long as both keep the same completion kind.
constexpr OptionDef kScanBaud{"--baud", "9600|19200|all", Complete::Words, takeScanBaud};
constexpr OptionDef kScanParity{"--parity", "none|odd|even|all", Complete::Words, takeScanParity};
constexpr OptionDef kLoop{"--loop", "", Complete::Nothing, takeLoop};
// takeStep appends where most take functions overwrite, so each --step adds one step, in the order
// written.
constexpr OptionDef kStep{"--step", "TARGET:SECONDS", Complete::Step, takeStep, true, true};
constexpr OptionDef kDryRun{"--dry-run", "", Complete::Nothing, takeDryRun};
constexpr OptionDef kForce{"--force", "", Complete::Nothing, takeForce};

// In the order of the usage line (--boot and --boot-code are shown with
// firmware upload, which takes them).
constexpr const OptionDef* kGlobal[] = {&kPort, &kBaud, &kParity, &kNode, &kRepeat, &kLang,
                                        &kTrace, &kNetTimeout, &kReplyMargin, &kBoot, &kBootCode};

// The order of the entries is the order in args, and finishRead reads START and COUNT by their
// index. COUNT passes takeRegisterValue with up to 65535; its tighter limit comes in finishRead.
constexpr ArgumentDef kStartCount[] = {{"START", Complete::Nothing, takeRegisterValue},
                                       {"COUNT", Complete::Nothing, takeRegisterValue}};
constexpr ArgumentDef kRegisterValue[] = {{"REGISTER", Complete::Nothing, takeRegisterValue},
                                          {"VALUE", Complete::Nothing, takeRegisterValue}};
// modbus::maxWriteCount is the limit for the repeated VALUE; finishWriteMultiple tests just where
// the registers end.
constexpr ArgumentDef kStartValues[] = {
    {"START", Complete::Nothing, takeRegisterValue},
    {"VALUE...", Complete::Nothing, takeRegisterValue, modbus::maxWriteCount}};
constexpr ArgumentDef kTarget[] = {{"TARGET", Complete::Nothing, takeTarget}};
constexpr ArgumentDef kJog[] = {{"+ | -", Complete::Nothing, takeJogDirection},
                                {"MILLISECONDS", Complete::Nothing, takeJogTime}};
// This entry and the two below have no take function. They serve firmware, schedule and params,
// whose words go through readers of their own instead of readTableWords.
constexpr ArgumentDef kFile[] = {{"FILE", Complete::File}};
// The brackets are for the reader of the synopsis; wordsOf drops them, and the completion offers
// the four page names.
constexpr ArgumentDef kPage[] = {{"[normal|advanced|extended|all]", Complete::Words}};
constexpr ArgumentDef kNameValue[] = {{"NAME"}, {"VALUE"}};

constexpr const OptionDef* kMoveOptions[] = {&kTimeout};
constexpr const OptionDef* kWatchOptions[] = {&kCount, &kCsv};
constexpr const OptionDef* kScanOptions[] = {&kScanNodes, &kScanBaud, &kScanParity, &kCsv};
// The very entries that stand in kGlobal, so --boot and --boot-code have one definition for both
// places and cannot drift apart.
constexpr const OptionDef* kUploadOptions[] = {&kBoot, &kBootCode};
constexpr const OptionDef* kRunOptions[] = {&kLoop};
constexpr const OptionDef* kSaveOptions[] = {&kStep, &kLoop};
constexpr const OptionDef* kLoadOptions[] = {&kDryRun, &kForce};
// clang-format on

constexpr CommandForm kReadHolding[] = {{
    .arguments = kStartCount,
    .help = "read holding registers (function 3)",
    .finish = finishRead,
    .run = readHoldingCommand,
}};
// Differs from read-holding in its help and its run function alone; both share the arguments and
// the count check.
constexpr CommandForm kReadInput[] = {{
    .arguments = kStartCount,
    .help = "read input registers (function 4)",
    .finish = finishRead,
    .run = readInputCommand,
}};
constexpr CommandForm kWriteSingle[] = {{
    .arguments = kRegisterValue,
    .help = "write one register (function 6)",
    .finish = finishWriteSingle,
    .run = writeSingleCommand,
}};
constexpr CommandForm kWriteMultiple[] = {{
    .arguments = kStartValues,
    .help = "write registers (function 16)",
    .finish = finishWriteMultiple,
    .run = writeMultipleCommand,
}};
// With onDrive set, run() goes through runOnDrive, which opens the port and starts the session
// before this function is called. A form with run instead is called directly, with no port opened
// for it.
constexpr CommandForm kIdentify[] = {{
    .help = "identify the drive and print its information",
    .drive = DriveUse::Identified,
    .severalDrives = true,
    .onDrive = identifyCommand,
}};
// interruptible makes catchesInterrupts true, so Ctrl-C sets a flag for the command to see and
// does not end the program at once.
constexpr CommandForm kStatus[] = {{
    .help = "print position, speed, current, temperature,\n"
            "then the status and alarm words, each with the\n"
            "names of its set bits",
    .drive = DriveUse::Identified,
    .severalDrives = true,
    .interruptible = true,
    .onDrive = statusCommand,
}};
// Control::Authority marks the forms that command motion, stops and the alarm reset included;
// startOnDrive receives the form and with it this demand.
constexpr CommandForm kMove[] = {{
    .arguments = kTarget,
    .options = kMoveOptions,
    .help = "write the target if it lies in the target window,\n"
            "start, wait until it is reached (60 s at most\n"
            "by default) and print the position",
    .drive = DriveUse::Identified,
    .control = Control::Authority,
    .interruptible = true,
    .onDrive = moveCommand,
}};
// The name kJog is taken by the argument list above.
constexpr CommandForm kJogForm[] = {{
    .arguments = kJog,
    .help = "jog forward or back for that long, then print\n"
            "the position where the axis came to rest",
    .drive = DriveUse::Identified,
    .control = Control::Authority,
    .interruptible = true,
    .onDrive = jogCommand,
}};
constexpr CommandForm kStop[] = {{
    .help = "stop the axis (it decelerates)",
    .drive = DriveUse::Identified,
    .control = Control::Authority,
    .interruptible = true,
    .onDrive = stopCommand,
}};
constexpr CommandForm kEmergency[] = {{
    .help = "emergency stop: at once, alarm until a reset",
    .drive = DriveUse::Identified,
    .control = Control::Authority,
    .interruptible = true,
    .onDrive = emergencyCommand,
}};
constexpr CommandForm kReset[] = {{
    .help = "alarm reset; prints the status and alarm words",
    .drive = DriveUse::Identified,
    .control = Control::Authority,
    .interruptible = true,
    .onDrive = resetCommand,
}};
// The preset is no motion button: a fieldbus drive takes it without the
// serial link's command authority.
constexpr CommandForm kPreset[] = {{
    .help = "the position becomes the preset value; prints\n"
            "the status and alarm words and the position",
    .drive = DriveUse::Identified,
    .control = Control::ControlWord,
    .interruptible = true,
    .onDrive = presetCommand,
}};
// control is left at its default, as watching writes no control word.
constexpr CommandForm kWatch[] = {{
    .options = kWatchOptions,
    .help = "one line per polling tick until Ctrl-C or N\n"
            "ticks: POSITION SPEED CURRENT STATUS ALARM;\n"
            "--csv: the window's recording instead, a row per\n"
            "value read at the milliseconds it was read",
    .drive = DriveUse::Identified,
    .interruptible = true,
    .onDrive = watchCommand,
}};
// Its Ctrl-C is not caught: a scan ends at once.
constexpr CommandForm kScan[] = {{
    .options = kScanOptions,
    .help = "list the drives that answer on the line: node,\n"
            "line, model and software version, as found\n"
            "(LIST: 1-247 by default, or 1,3,10-20); the line\n"
            "given before the command by default",
    .run = runScanCommand,
}};
// The order of the forms is the order in the manual and in the completion entry, "firmware check
// upload". check works on the file alone, hence DriveUse::None; upload is called through run, so
// opening the port is left to firmwareUpload.
constexpr CommandForm kFirmware[] = {
    {
        .subcommand = "check",
        .arguments = kFile,
        .help = "scan a firmware image as the upload will: records,\n"
                "bytes, every problem (needs no --port)",
        .drive = DriveUse::None,
        .interruptible = true,
        .run = firmwareCheckCommand,
    },
    {
        .subcommand = "upload",
        .arguments = kFile,
        .options = kUploadOptions,
        .help = "check the image whole, then send it record by\n"
                "record to the drive's boot loader (9600 baud, even\n"
                "parity) and identify the drive again; --boot first\n"
                "asks the drive to restart into its boot loader with\n"
                "CODE (four capital letters; default\n"
                "SELVANE_BOOT_CODE, else BOOT)",
        .interruptible = true,
        .finish = finishUpload,
        .run = firmwareUpload,
    },
};
// check and run need an identified drive but are set as run, not onDrive, so runOnDrive does not
// prepare a session for them. save takes its steps from the command line and needs no drive.
constexpr CommandForm kSchedule[] = {
    {
        .subcommand = "check",
        .arguments = kFile,
        .help = "read a schedule file and test every step's target\n"
                "against the drive's target window; prints each\n"
                "step outside it",
        .drive = DriveUse::Identified,
        .interruptible = true,
        .run = scheduleCheckCommand,
    },
    {
        .subcommand = "run",
        .arguments = kFile,
        .options = kRunOptions,
        .help = "check the file as above, then run it as the\n"
                "window does (once, or in a loop with --loop or a\n"
                "file saying \"Loop: YES\"), printing a line as each\n"
                "step is commanded, reached and its dwell ends",
        .drive = DriveUse::Identified,
        .control = Control::Authority,
        .interruptible = true,
        .run = scheduleRunCommand,
    },
    {
        .subcommand = "save",
        .arguments = kFile,
        .options = kSaveOptions,
        .help = "write a schedule file of one to six steps (needs\n"
                "no --port)",
        .drive = DriveUse::None,
        .interruptible = true,
        .run = scheduleSaveCommand,
    },
};
// show and save read from the drive and leave control at its default, while set and load write to
// it and ask for Control::ControlWord. save is the one form here that accepts several drives; its
// file names then take the node and model, so one backup does not overwrite another.
constexpr CommandForm kParams[] = {
    {
        .subcommand = "show",
        .arguments = kPage,
        .help = "print NAME VALUE for each parameter and option of\n"
                "the page (all: every page and the target)",
        .drive = DriveUse::Identified,
        .onDrive = paramsShowCommand,
    },
    {
        .subcommand = "set",
        .arguments = kNameValue,
        .help = "check the value with the entry rules of the\n"
                "drive's model, write, commit, read back and print\n"
                "NAME VALUE as the drive holds it",
        .drive = DriveUse::Identified,
        .control = Control::ControlWord,
        .onDrive = paramsSetCommand,
    },
    {
        .subcommand = "save",
        .arguments = kFile,
        .help = "write the drive's identity and whole setup to a\n"
                "backup file; exit status 3 when it was saved but\n"
                "holds values a load would refuse (named)",
        .drive = DriveUse::Identified,
        .severalDrives = true,
        .onDrive = paramsSaveCommand,
    },
    {
        .subcommand = "load",
        .arguments = kFile,
        .options = kLoadOptions,
        .help = "check a backup against the connected drive, write\n"
                "and commit each value that differs, read\n"
                "everything back and report each value the drive\n"
                "did not take (exit status 1); --dry-run prints\n"
                "what would change and writes nothing; --force\n"
                "accepts another software version or gear ratio\n"
                "and a backup that lacks values (never another\n"
                "model or layout)",
        .drive = DriveUse::Identified,
        .control = Control::ControlWord,
        .onDrive = paramsLoadCommand,
    },
};

// For commands whose words the common reader can take straight from their forms. The defaults suit
// the motion commands; the register commands pass Repeat::Runs, and identify and status pass
// Language::Named.
constexpr CommandDef table(std::string_view name, std::span<const CommandForm> forms,
                           Language language = Language::RefusedNoLanguage,
                           Repeat repeat = Repeat::NotRegisters) {
    return {name, forms, readTableWords, language, repeat};
}
// For commands that bring their own reader. Repeat has no default here, so each of them must state
// its rule.
constexpr CommandDef own(std::string_view name, std::span<const CommandForm> forms, ReadWords read,
                         Repeat repeat) {
    return {name, forms, read, Language::Refused, repeat};
}

// The order is a contract with the written manual: manPage expects one heading per form in just
// this sequence. A command added, moved or renamed here makes the manual's build step fail until
// its headings follow.
constexpr CommandDef kCommands[] = {
    table("read-holding", kReadHolding, Language::RefusedNoLanguage, Repeat::Runs),
    table("read-input", kReadInput, Language::RefusedNoLanguage, Repeat::Runs),
    table("write-single", kWriteSingle, Language::RefusedNoLanguage, Repeat::Runs),
    table("write-multiple", kWriteMultiple, Language::RefusedNoLanguage, Repeat::Runs),
    table("identify", kIdentify, Language::Named),
    table("status", kStatus, Language::Named),
    table("move", kMove),
    table("jog", kJogForm),
    table("stop", kStop),
    table("emergency", kEmergency),
    table("reset", kReset),
    table("preset", kPreset),
    table("watch", kWatch),
    own("scan", kScan, readScanWords, Repeat::NotRegisters),
    own("firmware", kFirmware, readFirmwareWords, Repeat::NotAboveOne),
    own("schedule", kSchedule, readScheduleWords, Repeat::NotThis),
    own("params", kParams, readParamsWords, Repeat::NotRegisters),
};

}  // namespace

// The span points to constant data that lives as long as the program, so callers may keep it and
// the entries' string views.
std::span<const CommandDef> commands() { return kCommands; }
// Lists the options taken before a command. Those of a single form, such as --timeout, are reached
// through that form's options.
std::span<const OptionDef* const> globalOptions() { return kGlobal; }

}  // namespace selvane::cli
