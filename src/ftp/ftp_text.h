// Small text helpers shared by the command handlers: slash forms of paths,
// trimming, ASCII upper case, the two number parsers and reply filling.
// Texts are byte strings; only ASCII letters have a case.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vftp {

std::string SlashesToBackslashes(std::string_view text);
std::string BackslashesToSlashes(std::string_view text);

// At least two characters, both of the first two a backslash.
bool IsUncName(std::string_view text);

// "\C:\dir" (a client wrote "/C:/dir") becomes "C:\dir".
void StripSlashBeforeDrive(std::string& text);

// Removes blanks and control characters (bytes 0 to 32) at both ends.
std::string TrimBlanksAndControls(std::string_view text);

std::string UpperAscii(std::string_view text);
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);

// Leading blanks, then any run of "+" and "-", then decimal digits (none: 0).
// Negative when the first non-blank character is a "-" that is not the last
// character of the text. Wraps modulo 2^32 on overflow.
std::int32_t ParseNumber(std::string_view text);

// Leading blanks, then decimal digits up to the first other character (none: 0).
// No sign. Wraps modulo 2^64 on overflow.
std::int64_t ParseOffset(std::string_view text);

// Replaces the first "%s" (or "%d") of a reply or log pattern; the argument is
// inserted as is and never scanned again. A pattern without one is returned unchanged.
std::string FormatReply(std::string_view pattern, std::string_view arg);
std::string FormatReply(std::string_view pattern, std::int64_t arg);

// One argument of FormatReplyArgs: a text fills a "%s", a number a "%d".
struct ReplyArg {
    ReplyArg(std::string_view text) : value(text), placeholder("%s") {}
    ReplyArg(const std::string& text) : value(text), placeholder("%s") {}
    ReplyArg(const char* text) : value(text), placeholder("%s") {}
    ReplyArg(std::int64_t number) : value(std::to_string(number)), placeholder("%d") {}
    std::string value;
    std::string_view placeholder;
};

// Fills a pattern with several placeholders from left to right: each argument takes the first placeholder of
// its kind after the one filled before; one without such a placeholder left is dropped. As with FormatReply,
// nothing inserted is scanned again.
std::string FormatReplyArgs(std::string_view pattern, std::initializer_list<ReplyArg> args);

}  // namespace vftp
