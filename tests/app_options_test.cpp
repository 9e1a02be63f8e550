// The window's command line: the network allowance given to the gateway
// driver and the margin given to a serial port, as selvane-cli takes them;
// the simulated drive it starts, behind a gateway of its own with --tcp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "app/simulated_line.h"
#include "modbus/register_value.h"
#include "modbus/transaction.h"
#include "net/line_driver.h"
#include "serial/open_line.h"

namespace selvane::app {
namespace {

// Puts a program name in front, since the parser takes argv as main gets it. The list is a copy,
// so the insertion leaves the caller's cases unchanged.
AppParse parse(std::vector<const char*> args, AppOptions& o, std::string& error) {
    args.insert(args.begin(), "selvane-setup");
    return parseAppArguments(static_cast<int>(args.size()), args.data(), nullptr, o, &error);
}

TEST(AppOptions, NetTimeoutIsTheCommandLinesRangeWithItsDefault) {
    {
        AppOptions o;
        std::string error;
        ASSERT_EQ(parse({}, o, error), AppParse::Run) << error;
        EXPECT_EQ(o.netTimeoutMs, 500u);  // selvane-cli's default
    }
    // Both spellings, with the value as its own argument and after '=', and both ends of the
    // range, 0 and 60000.
    const struct {
        std::vector<const char*> args;
        uint32_t ms;
    } good[] = {{{"--net-timeout", "1500"}, 1500},
                {{"--net-timeout=0"}, 0},
                {{"--net-timeout", "60000"}, 60000}};
    for (const auto& c : good) {
        AppOptions o;
        std::string error;
        ASSERT_EQ(parse(c.args, o, error), AppParse::Run) << c.args[0] << ": " << error;
        EXPECT_EQ(o.netTimeoutMs, c.ms) << c.args[0];
    }
    // One past the upper end, a negative number, a number with a unit behind it and an empty value
    // all get the same message.
    for (const char* wrong : {"60001", "-1", "5s", ""}) {
        AppOptions o;
        std::string error;
        EXPECT_EQ(parse({"--net-timeout", wrong}, o, error), AppParse::Error) << wrong;
        EXPECT_EQ(error, "--net-timeout is 0..60000 ms") << wrong;
    }
    // With nothing after the option the message is a different one: the value is absent, not out
    // of range.
    AppOptions o;
    std::string error;
    EXPECT_EQ(parse({"--net-timeout"}, o, error), AppParse::Error);
    EXPECT_EQ(error, "option '--net-timeout' needs a value");
}

TEST(AppOptions, ReplyMarginIsTheCommandLinesRangeWithItsDefault) {
    {
        AppOptions o;
        std::string error;
        ASSERT_EQ(parse({}, o, error), AppParse::Run) << error;
        EXPECT_EQ(o.replyMarginMs, 0u);  // a serial port keeps its exact timing
    }
    const struct {
        std::vector<const char*> args;
        uint32_t ms;
    } good[] = {{{"--reply-margin", "400"}, 400},
                {{"--reply-margin=0"}, 0},
                {{"--reply-margin", "10000"}, 10000}};
    for (const auto& c : good) {
        AppOptions o;
        std::string error;
        ASSERT_EQ(parse(c.args, o, error), AppParse::Run) << c.args[0] << ": " << error;
        EXPECT_EQ(o.replyMarginMs, c.ms) << c.args[0];
        // Setting the margin must leave the network allowance at its default; the two options are
        // separate.
        EXPECT_EQ(o.netTimeoutMs, 500u) << c.args[0];
    }
    for (const char* wrong : {"10001", "-1", "1s", ""}) {
        AppOptions o;
        std::string error;
        EXPECT_EQ(parse({"--reply-margin", wrong}, o, error), AppParse::Error) << wrong;
        EXPECT_EQ(error, "--reply-margin is 0..10000 ms") << wrong;
    }
}

// --simulate --tcp: the window is offered the simulated drive's gateway, and
// the drive answers through it; without --tcp, the drive's own port.
TEST(SimulatedLine, TheWindowIsOfferedTheGatewayWithTcpAndTheDrivesPortWithout) {
    for (const bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "--tcp 0" : "no --tcp");
        AppOptions o;
        std::string error;
        std::vector<const char*> args = {"--simulate"};
        // Port 0 takes a free port, so the test does not depend on a fixed one being unused.
        if (tcp) args.insert(args.end(), {"--tcp", "0"});
        ASSERT_EQ(parse(args, o, error), AppParse::Run) << error;
        SimulatedLine line;
        ASSERT_TRUE(line.start(o.simOptions, &error)) << error;
        // Asserted, not just expected, because the pointer is dereferenced further down.
        ASSERT_NE(line.drive(), nullptr);
        const std::string name = line.portName();
        if (tcp) {
            // Searching backwards from position 0 can match only at the start, so this compares
            // the prefix and leaves the port open.
            EXPECT_EQ(name.rfind("tcp://127.0.0.1:", 0), 0u) << name;
        } else {
            EXPECT_EQ(name, line.drive()->portPath());
        }

        // The same driver type opens both names, the gateway's address and the drive's own port,
        // so everything below is shared by the two rounds.
        net::LineDriver driver(500);
        serial::SerialLink link(driver);
        ASSERT_EQ(serial::openWithLine(link, name, 9600, serial::Parity::Even), 0);
        modbus::ModbusRequest q;
        q.functionCode = 4;
        q.startRegister = 17;  // the identification word
        q.count = 1;
        {
            // The link is held just for the transaction; the guard gives it back at the end of
            // this block.
            const serial::LinkGuard held = link.flags().acquire();
            ASSERT_EQ(modbus::modbusTransaction(link, 1, q, serial::SerialLink::activePort), 0);
        }
        EXPECT_EQ(modbus::replyRegister(link.active().rxBuffer, 0), 0x3032);
        // Asked of the drive itself: exactly one answered request shows that the reply came from
        // this drive and that nothing was sent twice.
        EXPECT_EQ(line.drive()->requestsAnswered(), 1);
    }
}

// A gateway that cannot listen: the start fails saying so, and no drive is
// left running.
TEST(SimulatedLine, AGatewayThatCannotListenFailsTheStart) {
    // The first line takes a free port and keeps listening on it, which makes it certain to be
    // occupied when the second one asks for it.
    AppOptions o;
    std::string error;
    ASSERT_EQ(parse({"--simulate", "--tcp", "0"}, o, error), AppParse::Run) << error;
    SimulatedLine first;
    ASSERT_TRUE(first.start(o.simOptions, &error)) << error;
    const std::string address = first.portName();
    // The digits after the last colon are the port: an address ending in ":40123" gives 40123.
    o.simOptions.tcpPort = std::stoi(address.substr(address.rfind(':') + 1));
    SimulatedLine second;
    EXPECT_FALSE(second.start(o.simOptions, &error));
    // Only the beginning is compared, since what follows depends on the port and on the system's
    // error text.
    EXPECT_EQ(error.rfind("simulated gateway: ", 0), 0u) << error;
    // The failed start must also leave the object as if it had not been started, with no drive and
    // no name to offer.
    EXPECT_EQ(second.drive(), nullptr);
    EXPECT_EQ(second.portName(), "");
}

}  // namespace
}  // namespace selvane::app
