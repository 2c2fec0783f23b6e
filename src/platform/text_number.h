// Whole decimal integers in settings and stored texts. Callers trim as their own format requires.
#pragma once

#include <optional>
#include <string_view>

namespace vftp {

// An optional "+" or "-", then one or more decimal digits and nothing else, within 32 bits.
std::optional<int> ParseDecimalInt(std::string_view text);

}  // namespace vftp
