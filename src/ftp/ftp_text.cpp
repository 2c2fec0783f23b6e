/*
 * Implements the helpers declared in ftp_text.h; each function takes a view and returns a new
 * string, except StripSlashBeforeDrive, which edits its argument in place. Case folding goes
 * through UpperChar alone, so only the ASCII letters a to z change and every other byte compares
 * as it is. Reply filling finds and splices placeholders, so a "%s" or "%d" inside an inserted
 * argument is never filled.
 */
#include "ftp/ftp_text.h"

#include <algorithm>

namespace vftp {

namespace {

std::string ReplaceChar(std::string_view text, char from, char to) {
    std::string result(text);
    std::replace(result.begin(), result.end(), from, to);
    return result;
}

// The cast to unsigned char keeps bytes above 127 (negative as a plain char) from counting as
// blanks, so they are never trimmed.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the first occurrence is replaced: pattern "a %s b %s" with arg "x" gives "a x b %s".
std::string ReplacePlaceholder(std::string_view pattern, std::string_view placeholder, std::string_view arg) {
    const std::size_t at = pattern.find(placeholder);
    if (at == std::string_view::npos) {
        return std::string(pattern);
    }
    std::string result;
    result.reserve(pattern.size() + arg.size());
    result.append(pattern.substr(0, at));
    result.append(arg);
    result.append(pattern.substr(at + placeholder.size()));
    return result;
}

}  // namespace

std::string SlashesToBackslashes(std::string_view text) { return ReplaceChar(text, '/', '\\'); }

std::string BackslashesToSlashes(std::string_view text) { return ReplaceChar(text, '\\', '/'); }

bool IsUncName(std::string_view text) { return text.size() >= 2 && text[0] == '\\' && text[1] == '\\'; }

void StripSlashBeforeDrive(std::string& text) {
    if (text.size() >= 3 && text[2] == ':' && text[0] == '\\') {
        text.erase(0, 1);
    }
}

std::string TrimBlanksAndControls(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlankOrControl(text[first])) {
        ++first;
    }
    // The back scan stops at first, so a text made only of blanks and controls gives an empty
    // string.
    while (last > first && IsBlankOrControl(text[last - 1])) {
        --last;
    }
    return std::string(text.substr(first, last - first));
}

std::string UpperAscii(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), UpperChar);
    return result;
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperChar(x) == UpperChar(y); });
}

std::int32_t ParseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    // The sign is decided before the sign run is skipped: " -+12" is negative and gives -12, while
    // "+-5" gives 5 because its first non-blank character is "+".
    const bool negative = i + 1 < text.size() && text[i] == '-';
    while (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    // Unsigned arithmetic: an overlong number wraps instead of overflowing.
    std::uint32_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10U + static_cast<std::uint32_t>(text[i] - '0');
        ++i;
    }
    if (negative) {
        // Negating in unsigned arithmetic avoids signed overflow: "-2147483648" builds 2147483648,
        // negates to the same bit pattern and converts to the smallest int32_t.
        value = 0U - value;
    }
    return static_cast<std::int32_t>(value);
}

std::int64_t ParseOffset(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    std::uint64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10U + static_cast<std::uint64_t>(text[i] - '0');
        ++i;
    }
    // A digit run above the largest int64_t comes out negative after this conversion.
    return static_cast<std::int64_t>(value);
}

std::string FormatReply(std::string_view pattern, std::string_view arg) {
    return ReplacePlaceholder(pattern, "%s", arg);
}

std::string FormatReply(std::string_view pattern, std::int64_t arg) {
    return ReplacePlaceholder(pattern, "%d", std::to_string(arg));
}

std::string FormatReplyArgs(std::string_view pattern, std::initializer_list<ReplyArg> args) {
    std::string result;
    // Each search starts here, so placeholders are filled strictly left to right: "%s got %d of
    // %s" with "a", 5, "b" fills positions 0, 7 and 13 and gives "a got 5 of b".
    std::size_t from = 0;  // the pattern before this is done with
    for (const ReplyArg& arg : args) {
        const std::size_t at = pattern.find(arg.placeholder, from);
        // A missing placeholder leaves from unchanged, so the argument is dropped and the next one
        // searches from the same point.
        if (at == std::string_view::npos) {
            continue;
        }
        result.append(pattern.substr(from, at - from));
        result.append(arg.value);
        from = at + arg.placeholder.size();
    }
    result.append(pattern.substr(from));
    return result;
}

}  // namespace vftp
