#include "ftp/ftp_port_parser.h"

#include <cstdint>

namespace vftp {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads one number at pos and passes the comma behind it. Values are capped just above 255, so a long
// run of digits cannot wrap around into a valid byte.
bool ReadNumber(std::string_view text, size_t& pos, int& value) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (value <= 255) value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size()) return true;
    if (text[pos] != ',') return false;
    ++pos;
    return true;
}

}  // namespace

std::optional<PortCommandTarget> ParsePortCommand(std::string_view params) {
    int numbers[6] = {};
    size_t pos = 0;
    for (int& n : numbers) {
        if (!ReadNumber(params, pos, n)) return std::nullopt;
        if (n > 255) return std::nullopt;
    }
    PortCommandTarget target;
    target.Address = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]) +
                     "." + std::to_string(numbers[3]);
    target.Port = numbers[4] * 256 + numbers[5];
    return target;
}

}  // namespace vftp
