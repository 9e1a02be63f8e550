// The window's command line: the network allowance given to the gateway
// driver and the margin given to a serial port, as selvane-cli takes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace selvane::app {
namespace {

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
    for (const char* wrong : {"60001", "-1", "5s", ""}) {
        AppOptions o;
        std::string error;
        EXPECT_EQ(parse({"--net-timeout", wrong}, o, error), AppParse::Error) << wrong;
        EXPECT_EQ(error, "--net-timeout is 0..60000 ms") << wrong;
    }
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
        EXPECT_EQ(o.netTimeoutMs, 500u) << c.args[0];
    }
    for (const char* wrong : {"10001", "-1", "1s", ""}) {
        AppOptions o;
        std::string error;
        EXPECT_EQ(parse({"--reply-margin", wrong}, o, error), AppParse::Error) << wrong;
        EXPECT_EQ(error, "--reply-margin is 0..10000 ms") << wrong;
    }
}

}  // namespace
}  // namespace selvane::app
