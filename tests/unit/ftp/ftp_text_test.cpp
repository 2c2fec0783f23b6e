/*
 * Checks the text helpers of the FTP layer against tables of inputs and expected outputs: slash
 * and backslash conversion, UNC name recognition, removal of a backslash before a drive letter,
 * trimming, ASCII-only case handling, the 32-bit and 64-bit number readers and the reply
 * formatters. Each test calls the functions directly and shares no state with the others. The
 * tables pin down edge cases such as empty text, wrap-around on overflow, and placeholders that
 * arrive inside arguments.
 */
#include "ftp/ftp_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace vftp {
namespace {

TEST(FtpText, SlashForms) {
    // Each slash becomes one backslash, so a doubled slash stays doubled; nothing is collapsed or
    // added.
    EXPECT_EQ(SlashesToBackslashes("/C:/dir//a.txt"), "\\C:\\dir\\\\a.txt");
    EXPECT_EQ(BackslashesToSlashes("C:\\virtual\\pub\\"), "C:/virtual/pub/");
    EXPECT_EQ(SlashesToBackslashes(""), "");
}

// IsUncName looks only at the first two characters: both must be backslashes, so "\\\\" alone
// already counts and a double backslash later in the text does not.
TEST(FtpText, UncNames) {
    EXPECT_TRUE(IsUncName("\\\\server\\share"));
    EXPECT_TRUE(IsUncName("\\\\"));
    EXPECT_FALSE(IsUncName("\\"));
    EXPECT_FALSE(IsUncName(""));
    EXPECT_FALSE(IsUncName("\\a\\\\b"));
    EXPECT_FALSE(IsUncName("//server/share"));  // only after the slashes were turned
}

TEST(FtpText, StripSlashBeforeDrive) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The leading backslash goes only when a colon sits at index 2, whatever the character at
    // index 1 is ("\\\\:x" loses its first backslash too); a leading slash is never removed.
    const Case cases[] = {
        {"\\C:\\dir", "C:\\dir"}, {"\\C:", "C:"},     {"\\C", "\\C"},     {"\\", "\\"},     {"", ""},
        {"C:\\x", "C:\\x"},       {"/C:/x", "/C:/x"}, {"\\\\:x", "\\:x"}, {"x\\:", "x\\:"},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        StripSlashBeforeDrive(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(FtpText, TrimRemovesBlanksAndControlsOnly) {
    EXPECT_EQ(TrimBlanksAndControls(" \t\r\n name \x01"), "name");
    EXPECT_EQ(TrimBlanksAndControls("a b"), "a b");
    EXPECT_EQ(TrimBlanksAndControls(" \x1f "), "");
    EXPECT_EQ(TrimBlanksAndControls(""), "");
    // Built with an explicit length because a C string would end at the first NUL; this shows NUL
    // counts as a control and is trimmed at both ends.
    EXPECT_EQ(TrimBlanksAndControls(std::string("\0x\0", 3)), "x");
    // Bytes above 127 (UTF-8) are text, not controls.
    EXPECT_EQ(TrimBlanksAndControls("\xc3\xa9t\xc3\xa9 "), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(TrimBlanksAndControls("\xff"), "\xff");
}

TEST(FtpText, UpperCaseIsAsciiOnly) {
    // Only a to z change; digits, punctuation and bytes above 127 pass through untouched.
    EXPECT_EQ(UpperAscii("noop Az-09_\xc3\xa9\xff"), "NOOP AZ-09_\xc3\xa9\xff");
    EXPECT_TRUE(EqualsIgnoreCaseAscii("C:\\Ftp\\", "c:\\fTP\\"));
    EXPECT_FALSE(EqualsIgnoreCaseAscii("C:\\Ftp", "C:\\Ftp\\"));
    // The two UTF-8 letters differ in their second byte, and only ASCII letters are folded, so
    // they compare unequal; a difference in length alone also makes the result false.
    EXPECT_FALSE(EqualsIgnoreCaseAscii("\xc3\xa9", "\xc3\x89"));
}

TEST(FtpText, NumberParser) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // ParseNumber skips leading spaces (not tabs), takes its sign from the first character, passes
    // over a second sign character, then reads digits up to the first non-digit. The value is kept
    // in 32 bits and wraps: 2147483648 becomes -2147483648, and 4294967297 (2^32 + 1) becomes 1.
    const Case cases[] = {
        {"", 0},
        {"42", 42},
        {"   42", 42},
        {"\t42", 0},  // only blanks are skipped
        {"42 ", 42},
        {"12 34", 12},
        {"5x", 5},
        {"x5", 0},
        {"-5", -5},
        {"  -5", -5},
        {"+5", 5},
        {"+-5", 5},  // the sign is decided by the first character alone
        {"-+5", -5},
        {"--5", -5},
        {"-", 0},
        {"  -", 0},
        {"- 5", 0},
        {"-x", 0},
        {"007", 7},
        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::numeric_limits<std::int32_t>::min()},  // wraps
        {"4294967297", 1},
        {"99999999999999999999", 1661992959},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseNumber(c.text), c.expected) << "'" << c.text << "'";
    }
}

TEST(FtpText, OffsetParser) {
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    // ParseOffset reads digits only after leading spaces, so any sign gives 0. It wraps in 64
    // bits: 9223372036854775808 becomes the minimum, and 18446744073709551617 (2^64 + 1) becomes
    // 1.
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"123", 123},
        {"   123", 123},
        {"123abc", 123},
        {"12 3", 12},
        {"-5", 0},  // no sign at all
        {"+5", 0},
        {"\t5", 0},
        {"4294967296", 4294967296LL},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"18446744073709551617", 1},
        {"99999999999999999999999", 200376420520689663LL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseOffset(c.text), c.expected) << "'" << c.text << "'";
    }
}

// Only the first placeholder is replaced; a reply with no placeholder is returned unchanged and
// the argument is dropped. A 64-bit argument fills %d with all its digits, and CR LF inside an
// argument is copied as is.
TEST(FtpText, FormatReplyFillsTheFirstPlaceholderOnly) {
    EXPECT_EQ(FormatReply("331 Password required for %s.", "bob"), "331 Password required for bob.");
    EXPECT_EQ(FormatReply("331 Password required for %s.", ""), "331 Password required for .");
    // The argument is inserted as is, even when it holds a placeholder or a percent sign.
    EXPECT_EQ(FormatReply("200 Ok. Parameter was '%s'.", "%s %d 100%"), "200 Ok. Parameter was '%s %d 100%'.");
    EXPECT_EQ(FormatReply("a %s b %s", "x"), "a x b %s");
    EXPECT_EQ(FormatReply("221 Goodbye.", "x"), "221 Goodbye.");
    EXPECT_EQ(FormatReply("213 %d", std::int64_t{9223372036854775807}), "213 9223372036854775807");
    EXPECT_EQ(FormatReply("350 REST %d", std::int64_t{-1}), "350 REST -1");
    EXPECT_EQ(FormatReply("%s", std::string("\r\n", 2)), "\r\n");
}

// A text argument looks for the next %s and a 64-bit argument for the next %d. Each search starts
// after the last insertion, so earlier placeholders are never revisited.
TEST(FtpText, FormatReplyArgsFillsPlaceholdersLeftToRight) {
    struct Case {
        std::string got;
        const char* expected;
    };
    const Case cases[] = {
        {FormatReplyArgs("250 File '%s' renamed to '%s'.", {"a", "b"}), "250 File 'a' renamed to 'b'."},
        {FormatReplyArgs("150 APPE \"%s\" at offset %d.", {"f", std::int64_t{12}}), "150 APPE \"f\" at offset 12."},
        {FormatReplyArgs("227 (%d,%d,%d)", {std::int64_t{127}, std::int64_t{-1}, std::int64_t{0}}), "227 (127,-1,0)"},
        // What a text brings in is never filled: a name may hold "%s" or "%d".
        {FormatReplyArgs("'%s' to '%s' at %d", {"%s%d", "%d", std::int64_t{5}}), "'%s%d' to '%d' at 5"},
        // Each argument passes over placeholders of the other kind, which are then left behind for good; an
        // argument with no placeholder of its kind left is dropped.
        {FormatReplyArgs("%s %d", {std::int64_t{1}, "x"}), "%s 1"},
        {FormatReplyArgs("%d then %s", {"x", std::int64_t{2}}), "%d then x"},
        {FormatReplyArgs("221 Goodbye.", {"x", std::int64_t{1}}), "221 Goodbye."},
        {FormatReplyArgs("%s|%s", {}), "%s|%s"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
}  // namespace vftp
