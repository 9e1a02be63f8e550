// selvane-cli's command line as its command table reads it: the messages that
// name commands, sub-commands and options, the order of the checks made once
// a command's words are read, and which commands catch Ctrl-C.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"

namespace selvane::cli {
namespace {

std::string joined(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& a : argv) text += a + " ";
    return text;
}

// The whole message, as the program prints it after "selvane-cli: ".
TEST(CliArgumentTexts, EachRefusalSaysWhatTheCommandTakes) {
    struct Case {
        std::vector<std::string> argv;
        std::string error;
    };
    std::vector<std::string> tooManyValues = {"--port", "p", "write-multiple", "1"};
    tooManyValues.insert(tooManyValues.end(), 124, "5");
    const Case cases[] = {
        // Sub-commands, as a reader says them.
        {{"schedule"}, "schedule needs check, run or save"},
        {{"--port", "p", "schedule", "erase", "a.dat"}, "schedule needs check, run or save"},
        {{"--port", "p", "params"}, "params needs show, set, save or load"},
        {{"--port", "p", "params", "list"}, "params needs show, set, save or load, not list"},
        // The options before a command that apply to some commands only.
        {{"--port", "p", "--node", "1,3", "move", "100"},
         "a list of nodes applies to identify, status and params save only"},
        {{"--port", "p", "--lang", "it", "watch"},
         "--lang applies to identify and status only (values have no language)"},
        {{"--port", "p", "--lang", "it", "scan"}, "--lang applies to identify and status only"},
        {{"--port", "p", "--repeat", "2", "params", "show"},
         "--repeat applies to the register commands only"},
        {{"--port", "p", "--repeat", "2", "schedule", "run", "a.dat"},
         "--repeat does not apply to schedule"},
        {{"--repeat", "1", "schedule", "save", "a.dat", "--step", "1:1"},
         "--repeat does not apply to schedule"},
        {{"--repeat", "2", "firmware", "check", "a.bin"}, "--repeat does not apply to firmware"},
        {{"--port", "p", "firmware", "check", "a.bin", "--boot"},
         "--boot and --boot-code apply to firmware upload only"},
        {{"--port", "p", "--boot-code", "ABCD", "status"},
         "--boot and --boot-code apply to firmware upload only"},
        // A command's option given before it: named for a value of the
        // commands whose words are arguments and options, unknown otherwise.
        {{"--port", "p", "--count", "3", "watch"}, "--count belongs after watch"},
        {{"--port", "p", "--csv", "watch"}, "unknown option --csv"},
        {{"--port", "p", "--nodes", "1", "scan"}, "unknown option --nodes"},
        // After the command.
        {{"--port", "p", "watch", "--csv=1"}, "unknown option --csv for watch"},
        {{"--port", "p", "watch", "--count"}, "--count needs a value"},
        {tooManyValues, "wrong number of arguments for write-multiple"},
        {{"--port", "p", "scan", "foo"}, "scan takes no argument foo"},
        {{"--port", "p", "scan", "--csv=1"}, "--csv takes no value"},
        {{"--port", "p", "scan", "--nodes"}, "--nodes needs a value"},
        {{"--port", "p", "scan", "--timeout", "3"}, "unknown option --timeout for scan"},
        {{"--port", "p", "firmware", "upload", "a.bin", "--boot", "--boot-code"},
         "--boot-code needs a value"},
        {{"--port", "p", "firmware", "upload", "a.bin", "--boot=1"},
         "unexpected argument --boot=1 after the FILE"},
        {{"schedule", "save", "a.dat"}, "schedule save needs at least one --step TARGET:SECONDS"},
        {{"schedule", "save", "a.dat", "--step"}, "--step needs TARGET:SECONDS"},
        {{"--port", "p", "schedule", "run", "a.dat", "--step", "1:1"},
         "unexpected argument --step for schedule run"},
        {{"--port", "p", "schedule", "check", "a.dat", "--loop"},
         "unexpected argument --loop for schedule check"},
        {{"--port", "p", "params", "load", "f", "--dry-run=1"},
         "unknown option --dry-run=1 for params load"},
        {{"--port", "p", "params", "bogus", "--force"}, "unknown option --force for params bogus"},
        {{"--port", "p", "params", "save", "f", "--force"},
         "unknown option --force for params save"},
        // The checks after the words come in one order: --lang, --repeat,
        // --boot, the command's own (the registers), then --port.
        {{"--lang", "it", "--repeat", "2", "--boot", "move", "1"},
         "--lang applies to identify and status only (values have no language)"},
        {{"--repeat", "2", "--boot", "move", "1"},
         "--repeat applies to the register commands only"},
        {{"--boot", "read-holding", "65500", "37"},
         "--boot and --boot-code apply to firmware upload only"},
        {{"read-holding", "65500", "37"},
         "the registers run past 65535 (start 65500, 37 registers)"},
        {{"firmware", "upload", "a.bin", "--boot-code", "ABCD"}, "--boot-code goes with --boot"},
        {{"firmware", "upload", "a.bin"}, "--port is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.argv));
        CliOptions o;
        std::string error;
        EXPECT_EQ(parseArguments(c.argv, o, error), Parsed::Error);
        EXPECT_EQ(error, c.error);
    }
}

TEST(CliArgumentTexts, WhatTheRefusalsLeaveAccepted) {
    std::vector<std::string> mostValues = {"--port", "p", "write-multiple", "1"};
    mostValues.insert(mostValues.end(), 123, "5");
    const std::vector<std::string> accepted[] = {
        // --repeat 1 repeats nothing, and firmware takes it.
        {"--repeat", "1", "firmware", "check", "a.bin"},
        {"--port", "p", "--node", "1,3", "params", "save", "setup.params"},
        {"--port", "p", "--lang", "it", "status"},
        {"--port", "p", "--boot", "firmware", "upload", "a.bin"},
        {"--port", "p", "watch", "--csv", "--count=2"},
        mostValues,
    };
    for (const auto& argv : accepted) {
        SCOPED_TRACE(joined(argv));
        CliOptions o;
        std::string error;
        EXPECT_EQ(parseArguments(argv, o, error), Parsed::Run) << error;
    }
}

// Ctrl-C is caught by a command that must end in order (a motion command
// finishes its pulse or stops the axis, an upload ends after its record, a
// schedule run presses STOP, a --repeat run prints its summary); the short
// commands that write nothing end at once.
TEST(CliArgumentTexts, CtrlCIsCaughtWhereACommandMustEndInOrder) {
    struct Case {
        std::vector<std::string> argv;
        bool caught;
    };
    const Case cases[] = {
        {{"--port", "p", "move", "10"}, true},
        {{"--port", "p", "jog", "+", "100"}, true},
        {{"--port", "p", "stop"}, true},
        {{"--port", "p", "emergency"}, true},
        {{"--port", "p", "reset"}, true},
        {{"--port", "p", "preset"}, true},
        {{"--port", "p", "status"}, true},
        {{"--port", "p", "watch"}, true},
        {{"--port", "p", "firmware", "upload", "a.bin"}, true},
        {{"firmware", "check", "a.bin"}, true},
        {{"--port", "p", "schedule", "run", "a.dat"}, true},
        {{"--port", "p", "--repeat", "2", "read-input", "1", "1"}, true},
        {{"--port", "p", "read-input", "1", "1"}, false},
        {{"--port", "p", "identify"}, false},
        {{"--port", "p", "params", "show"}, false},
        {{"--port", "p", "scan"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.argv));
        CliOptions o;
        std::string error;
        ASSERT_EQ(parseArguments(c.argv, o, error), Parsed::Run) << error;
        EXPECT_EQ(catchesInterrupts(o), c.caught);
    }
}

}  // namespace
}  // namespace selvane::cli
