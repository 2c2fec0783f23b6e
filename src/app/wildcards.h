// Wildcard matching of a text against a pattern with "*" (any run, also empty) and "?" (any one
// character); every other character must be equal, letter case included.
//
// Both operands end at their first NUL. Operands of any length are matched whole (never cut),
// in time proportional to the product of their lengths.
#pragma once

#include <string_view>

namespace vftp {

// A pattern that is down to a lone "*" matches any rest of the text, but once the text is used up
// the rest of the pattern must be empty: "a*" matches "a", "a**" does not.
bool Match(std::string_view text, std::string_view pattern);

}  // namespace vftp
