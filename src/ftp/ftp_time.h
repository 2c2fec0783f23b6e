// Time texts of MDTM and MFMT ("YYYYMMDDHHNNSS.ZZZ"). No file access.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace vftp {

// Decimal text of `value`, prefixed with "0" up to `width` characters.
std::string ZeroPadded(std::uint16_t value, int width);

// Exactly 18 characters: YYYYMMDDHHNNSS.ZZZ (all zeros for an unusable value).
std::string FormatTimeStamp(TDateTime value);

// 0 for a text shorter than 14 characters or with month 0/above 12 or day
// 0/above 31; -1 for any other invalid date or time. Milliseconds are read
// from characters 16-18 only when the text has at least 18 characters.
TDateTime ParseTimeStamp(std::string_view text);

}  // namespace vftp
