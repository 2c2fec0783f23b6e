// Wildcard matcher, evaluated bottom-up so stars cannot make it exponential.
#include "app/wildcards.h"

#include <vector>

namespace vftp {

namespace {

std::string_view UpToNul(std::string_view s) {
    const auto nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

}  // namespace

bool Match(std::string_view text, std::string_view pattern) {
    text = UpToNul(text);
    pattern = UpToNul(pattern);
    const std::size_t n = text.size();
    const std::size_t m = pattern.size();
    // matches(t, p): does text from t match pattern from p. `next` holds row t + 1, `row` row t.
    std::vector<char> next(m + 1, 0);
    std::vector<char> row(m + 1, 0);
    const auto onlyStarLeft = [&](std::size_t p) { return p + 1 == m && pattern[p] == '*'; };
    for (std::size_t t = n + 1; t-- > 0;) {
        for (std::size_t p = m + 1; p-- > 0;) {
            bool result;
            if (onlyStarLeft(p)) {
                result = true;
            } else if (t == n) {
                result = p == m;
            } else if (p == m) {
                result = false;
            } else if (pattern[p] == '*') {
                result = row[p + 1] != 0 || next[p] != 0;
            } else if (pattern[p] == '?') {
                result = next[p + 1] != 0;
            } else {
                result = text[t] == pattern[p] && next[p + 1] != 0;
            }
            row[p] = result ? 1 : 0;
        }
        row.swap(next);
    }
    return next[0] != 0;
}

}  // namespace vftp
