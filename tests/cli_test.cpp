// selvane-cli: its arguments, and its runs against the simulated drive.
#include "cli/cli.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "cli/interrupt_signals.h"
#include "cli_capture.h"
#include "sim/simulated_drive.h"

namespace selvane::cli {
namespace {

TEST(CliArguments, OptionsCommandsAndTheirMistakes) {
    struct Case {
        std::vector<std::string> argv;
        Parsed parsed;
        std::string error;  // a part of the message
    };
    const Case cases[] = {
        {{"--port", "p", "read-input", "1", "2"}, Parsed::Run, ""},
        {{"--port=p", "--node=3", "--baud=19200", "--parity=odd", "read-input", "1", "2"},
         Parsed::Run,
         ""},
        {{"--port", "p", "read-input", "1", "2", "--help"}, Parsed::Help, ""},
        {{"read-input", "-h"}, Parsed::Help, ""},
        {{"--port"}, Parsed::Error, "--port needs a value"},
        {{"--port="}, Parsed::Error, "--port needs a value"},
        {{"--node", "--port", "p", "identify"}, Parsed::Error, "--node needs a value"},
        {{"--port", "p", "--lang", "it", "identify"}, Parsed::Run, ""},
        {{"--port", "p", "--lang=it", "read-input", "1", "1"},
         Parsed::Error,
         "--lang applies to identify and status only"},
        {{"--port", "p", "read-holding", "65500", "36"}, Parsed::Run, ""},
        {{"--port", "p", "read-holding", "65500", "37"}, Parsed::Error, "run past 65535"},
        {{"--port", "p", "write-multiple", "65534", "1", "2"}, Parsed::Run, ""},
        {{"--port", "p", "write-multiple", "65535", "1", "2"}, Parsed::Error, "run past 65535"},
        {{"--port", "p", "write-single", "65535", "7"}, Parsed::Run, ""},
        {{"--port", "p", "read-input", "1", "126"}, Parsed::Error, "COUNT is 1..125"},
        {{"--parity=mark", "--port", "p", "identify"}, Parsed::Error, "--parity is"},
        {{"--bogus", "1"}, Parsed::Error, "unknown option --bogus"},
        {{"--port", "p"}, Parsed::Error, "no command"},
        {{"read-input", "1", "1"}, Parsed::Error, "--port is required"},
        // The drive commands and their own options, after them.
        {{"--port", "p", "--lang", "it", "status"}, Parsed::Run, ""},
        {{"--port", "p", "status", "1"}, Parsed::Error, "wrong number of arguments for status"},
        {{"--port", "p", "move", "-500", "--timeout", "5"}, Parsed::Run, ""},
        {{"--port", "p", "move", "--timeout=5", "2147483647"}, Parsed::Run, ""},
        {{"--port", "p", "move", "2147483648"}, Parsed::Error, "TARGET is a whole number"},
        {{"--port", "p", "move"}, Parsed::Error, "wrong number of arguments for move"},
        {{"--port", "p", "--timeout", "5", "move", "1"},
         Parsed::Error,
         "--timeout belongs after move"},
        {{"--port", "p", "move", "1", "--timeout", "0"}, Parsed::Error, "--timeout is 1..86400"},
        {{"--port", "p", "move", "1", "--count", "3"},
         Parsed::Error,
         "unknown option --count for move"},
        {{"--port", "p", "jog", "-", "250"}, Parsed::Run, ""},
        {{"--port", "p", "jog", "up", "250"}, Parsed::Error, "jog goes + or -"},
        {{"--port", "p", "jog", "+", "0"}, Parsed::Error, "MILLISECONDS is 1..3600000"},
        {{"--port", "p", "watch", "--count", "3"}, Parsed::Run, ""},
        {{"--port", "p", "watch", "--count=0"}, Parsed::Error, "--count is 1..1000000"},
        {{"--port", "p", "--repeat", "2", "stop"},
         Parsed::Error,
         "--repeat applies to the register"},
        {{"--port", "p", "--lang", "it", "stop"}, Parsed::Error, "--lang applies to identify and"},
        // Node 0 is the broadcast address, which no drive answers; 248 and
        // up are reserved.
        {{"--port", "p", "--node", "0", "identify"}, Parsed::Error, "--node is 1..247"},
        {{"--port", "p", "--node=248", "status"}, Parsed::Error, "--node is 1..247"},
        {{"--port", "p", "--node", "3,0", "identify"}, Parsed::Error, "--node is 1..247"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.argv) joined += a + " ";
        SCOPED_TRACE(joined);
        CliOptions o;
        std::string error;
        EXPECT_EQ(parseArguments(c.argv, o, error), c.parsed);
        if (c.parsed == Parsed::Error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    CliOptions o;
    std::string error;
    ASSERT_EQ(parseArguments({"--port=/tmp/x", "--node=3", "--parity=odd", "--repeat=5",
                              "write-multiple", "43", "7", "64511"},
                             o, error),
              Parsed::Run);
    EXPECT_EQ(o.port, "/tmp/x");
    EXPECT_EQ(o.node, 3);
    EXPECT_EQ(o.parity, serial::Parity::Odd);
    EXPECT_EQ(o.repeat, 5);
    EXPECT_EQ(o.args, (std::vector<int64_t>{43, 7, 64511}));

    CliOptions move;
    ASSERT_EQ(parseArguments({"--port", "p", "move", "-500", "--timeout", "5"}, move, error),
              Parsed::Run);
    EXPECT_EQ(move.target, -500);
    EXPECT_EQ(move.timeoutS, 5u);
    CliOptions jog;
    ASSERT_EQ(parseArguments({"--port", "p", "jog", "-", "250"}, jog, error), Parsed::Run);
    EXPECT_EQ(jog.jogDirection, -1);
    EXPECT_EQ(jog.jogMs, 250u);
    CliOptions watch;
    ASSERT_EQ(parseArguments({"--port", "p", "watch", "--count=3"}, watch, error), Parsed::Run);
    EXPECT_EQ(watch.count, 3);
}

class CliRun : public ::testing::Test, protected testing::CliCapture {
protected:
    void startDrive(sim::SimOptions o) {
        drive = std::make_unique<sim::SimulatedDrive>(std::move(o));
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
    }
    int runWith(const std::vector<std::string>& argv, const std::atomic<bool>* stop = nullptr) {
        return runCli(argv, stop);
    }
    std::unique_ptr<sim::SimulatedDrive> drive;
};

TEST_F(CliRun, RepeatStopsAtAHangUp) {
    sim::SimOptions o;
    o.faults = sim::faultBit(sim::Fault::Hangup);
    startDrive(o);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(runWith({"--port", drive->portPath(), "--repeat", "100000", "read-input", "1", "1"}),
              1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(out.str().rfind("transactions 1 ok 0 ", 0), 0u) << out.str();
    EXPECT_NE(err.str().find("stopping after 1 of 100000"), std::string::npos) << err.str();
}

// One reply of five spoilt: the run goes on, counts it, and fails.
TEST_F(CliRun, RepeatWithOneBadReplyCountsItAndFails) {
    startDrive({});
    constexpr uint16_t reg = 12;
    drive->setFaultsOnWrite(reg, sim::faultBit(sim::Fault::BadCrcLow), 2);
    EXPECT_EQ(runWith({"--port", drive->portPath(), "--repeat", "5", "write-single",
                       std::to_string(reg), "800"}),
              1);
    EXPECT_EQ(out.str().rfind("transactions 5 ok 4 ", 0), 0u) << out.str();
}

TEST_F(CliRun, InterruptedRepeatPrintsTheSummarySoFar) {
    startDrive({});
    std::atomic<bool> stop{false};
    std::thread interrupt([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stop = true;
    });
    EXPECT_EQ(runWith({"--port", drive->portPath(), "--repeat", "1000000", "read-input", "1", "1"},
                      &stop),
              exitInterrupted);
    interrupt.join();
    int n = 0;
    int ok = 0;
    ASSERT_EQ(std::sscanf(out.str().c_str(), "transactions %d ok %d", &n, &ok), 2) << out.str();
    EXPECT_GT(n, 0);
    EXPECT_EQ(ok, n);
    EXPECT_LT(n, 1000000);
}

TEST_F(CliRun, OpenFailureSaysWhy) {
    EXPECT_EQ(runWith({"--port", "ttyNoSuchPort99", "identify"}), 1);
    EXPECT_EQ(err.str().rfind("cannot open port ttyNoSuchPort99: no such device: "
                              "/dev/ttyNoSuchPort99",
                              0),
              0u)
        << err.str();
}

TEST_F(CliRun, IdentifyNamesTheModelOrSaysItIsNotKnown) {
    sim::SimOptions o;
    o.idWord = 0x0032;  // layout 1, model class 0: no model
    startDrive(o);
    EXPECT_EQ(runWith({"--port", drive->portPath(), "identify"}), 1);
    EXPECT_EQ(err.str(), "identification failed: not a known drive model (id word 0x0032)\n");
    EXPECT_EQ(out.str(), "");

    startDrive({});  // 0x3032: MOD-B
    EXPECT_EQ(runWith({"--port", drive->portPath(), "--lang", "it", "identify"}), 0);
    EXPECT_NE(out.str().find("MOD-B"), std::string::npos) << out.str();
}

// A hang-up, a termination, a quit and a broken pipe end a command as Ctrl-C
// does (main installs the handler for the drive, firmware and schedule
// commands alike): each only sets the flag, and the program lives on.
TEST(InterruptSignals, EachOneOnlySetsTheFlag) {
    static std::atomic<bool> flag{false};
    catchInterruptSignals(flag);
    for (int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE}) {
        SCOPED_TRACE(signal);
        flag.store(false);
        ASSERT_EQ(raise(signal), 0);
        EXPECT_TRUE(flag.load());
    }
    for (int signal : interruptSignals) ::signal(signal, SIG_DFL);
}

}  // namespace
}  // namespace selvane::cli
