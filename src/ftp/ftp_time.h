// Time texts of MDTM and MFMT ("YYYYMMDDHHNNSS.ZZZ"), the local/UTC shift and
// the two-second DOS resolution at which file dates are set. No file access.
#pragma once

#include <cstdint>
#include <optional>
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

// UTC = local + bias. Each uses the bias in force at the moment converted, so a
// winter date keeps its winter offset in summer.
TDateTime LocalToUtc(TDateTime local);
TDateTime UtcToLocal(TDateTime utc);
// The same with a given bias in minutes.
TDateTime LocalToUtc(TDateTime local, int biasMinutes);
TDateTime UtcToLocal(TDateTime utc, int biasMinutes);

// DOS date (high word) and time (low word); seconds are kept in two-second
// steps, milliseconds dropped. Only years 1980 to 2107 fit: nullopt otherwise.
std::optional<std::uint32_t> DateTimeToDos(TDateTime value);
std::optional<TDateTime> DosToDateTime(std::uint32_t dos);
// `value` as it reads back after a round trip through the DOS format.
std::optional<TDateTime> RoundToDosTime(TDateTime value);

}  // namespace vftp
