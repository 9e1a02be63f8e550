// The window's command line: the network allowance given to the gateway
// driver, as selvane-cli takes it.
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

}  // namespace
}  // namespace selvane::app
