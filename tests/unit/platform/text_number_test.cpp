/*
 * Checks ParseDecimalInt against a table: at most one leading sign, then decimal digits only, with
 * leading zeros allowed, values within the 32-bit int range, and no blanks, hex or fractions;
 * anything else gives nullopt. The minimum is written as -2147483647 - 1 because the literal
 * 2147483648 does not fit in an int.
 */
#include "platform/text_number.h"

#include <gtest/gtest.h>

#include <optional>

namespace vftp {
namespace {

TEST(ParseDecimalIntTest, TakesOneSignAndDigitsWithin32Bits) {
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"-+1", std::nullopt},
        {"++1", std::nullopt},
        {" 1", std::nullopt},  // blanks are the caller's to trim
        {"1 ", std::nullopt},
        {"1x", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
    };
    // The text is quoted in the failure output so that blanks stay visible.
    for (const auto& c : cases) EXPECT_EQ(ParseDecimalInt(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vftp
