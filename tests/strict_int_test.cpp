#include "common/strict_int.h"

#include <gtest/gtest.h>

namespace selvane {
namespace {

TEST(StrictInt, AcceptsOnlyOptionalMinusAndDigitsWithinInt32) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"247", 247},
        {"-1", -1},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"0x10", std::nullopt},
        {"1-2", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tryParseInt(c.text), c.value) << "text: " << c.text;
}

TEST(StrictInt, ErrorMessageQuotesTheText) {
    try {
        parseInt("12a");
        FAIL() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
    }
    EXPECT_THROW(parseInt(""), ConversionError);
    EXPECT_EQ(parseInt("-42"), -42);
}

}  // namespace
}  // namespace selvane
