/*
 * Checks Match, which compares a whole text with a pattern in which '*' stands for any run of
 * characters and '?' for exactly one. Letter case counts, a backslash is an ordinary character,
 * and both operands end at their first NUL. Long operands are compared over their full length, not
 * cut to 255 characters. Each star may cover dots and other separators, and a pattern made of many
 * stars still fails quickly.
 */
#include "app/wildcards.h"

#include <gtest/gtest.h>

#include <string>

namespace vftp {
namespace {

struct MatchCase {
    std::string text;
    std::string pattern;
    bool expected;
};

TEST(MatchTest, FollowsTheMatcherRules) {
    const MatchCase cases[] = {
        {"192.168.0.1", "*.*.*.*", true},
        {"1.2.3.4.5", "*.*.*.*", true},
        {"...", "*.*.*.*", true},
        {"127.0.0", "*.*.*.*", false},
        {"", "*.*.*.*", false},
        {"", "*", true},
        {"", "", true},
        {"", "?", false},
        {"a", "", false},
        {"a", "a*", true},
        {"a", "a**", false},  // the text ran out while two stars were left
        {"ab", "a**", true},
        {"ab", "**", true},
        {"", "**", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abc", "ABC", false},  // letter case counts
        {"10.0.0.7", "10.0.0.?", true},
        {"10.0.0.17", "10.0.0.?", false},
        {"10.0.0.17", "10.*", true},
        {"110.0.0.1", "10.*", false},
        {"a*c", "a\\*c", false},  // no escapes
        {"abcbc", "*bc", true},
        {"abcbd", "*bc", false},
        {"xay", "*a*b*", false},
        {std::string("ab\0cd", 5), "ab", true},  // operands end at NUL
        {"ab", std::string("a?\0zz", 5), true},
    };
    for (const auto& c : cases) {
        // Each failure prints both operands in quotes, so empty strings and trailing spaces stay
        // visible.
        EXPECT_EQ(Match(c.text, c.pattern), c.expected) << '"' << c.text << "\" vs \"" << c.pattern << '"';
    }
}

TEST(MatchTest, LongOperandsAreMatchedWhole) {
    const std::string text = std::string(300, 'a');
    EXPECT_TRUE(Match(text, text));
    EXPECT_TRUE(Match(text, std::string(255, 'a') + "*"));
    // Cut to 255 characters these would wrongly match.
    EXPECT_FALSE(Match(text, std::string(255, 'a')));
    // The text ends in 'b', but the pattern requires a final 'a' after the star, so it fails.
    EXPECT_FALSE(Match(std::string(299, 'a') + "b", std::string(255, 'a') + "*a"));
    EXPECT_TRUE(Match(std::string(299, 'a') + "b", std::string(255, 'a') + "*b"));
}

TEST(MatchTest, ManyStarsDoNotBlowUp) {
    // A backtracking matcher would take exponential time here.
    std::string pattern;
    // 40 pairs "*a" and a final "b", 81 characters in all; the text of 250 'a' has no 'b' and must
    // be refused.
    for (int i = 0; i < 40; ++i) pattern += "*a";
    pattern += "b";
    EXPECT_FALSE(Match(std::string(250, 'a'), pattern));
    EXPECT_TRUE(Match(std::string(250, 'a') + "b", pattern));
}

}  // namespace
}  // namespace vftp
