/*
 * Parses a whole decimal int with std::from_chars, adding support for a leading "+", which
 * from_chars does not accept.
 */
#include "platform/text_number.h"

#include <charconv>

namespace vftp {

std::optional<int> ParseDecimalInt(std::string_view text) {
    // from_chars takes a "-" but no "+".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Rejects "+-5", which would otherwise reach from_chars as -5.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    int value = 0;
    const char* const last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, value);
    // Fails on empty text, on any trailing character and on values outside the int range.
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace vftp
