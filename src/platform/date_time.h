// Date-times as the whole program uses them: a double counting days since
// 30 December 1899 in local time, the fraction being the time of day.
// Also the one replaceable "now" clock, the local time-zone bias and the
// date/time format strings ("dd.mm.yyyy", "hh:nn:ss"). Owns nothing but the
// test clock.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vftp {

using TDateTime = double;

struct DateTimeParts {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

// Valid range: years 1 to 9999; hours 0-23, minutes and seconds 0-59, msec 0-999.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
bool TryEncodeDateTime(const DateTimeParts& parts, TDateTime& result);
// Throw std::invalid_argument for an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

// Rounds to the nearest millisecond, carrying into the next day where needed.
// The day is floor(value), so the number line is continuous below zero too.
// Non-finite values and values outside years 1 to 9999 give all-zero parts.
DateTimeParts DecodeDateTime(TDateTime value);
int DaysInMonth(int year, int month);

// Conversions to and from the C library's clock, in local time.
// On failure (a time the C library cannot represent) they give 0 and -1.
TDateTime DateTimeFromTimeT(std::time_t t);
TDateTime DateTimeFromTimespec(const timespec& ts);
std::time_t DateTimeToTimeT(TDateTime local);
timespec DateTimeToTimespec(TDateTime local);

// The same without any time-zone conversion: the date-time is taken as UTC.
TDateTime UtcDateTimeFromTimeT(std::time_t t);
std::optional<std::time_t> UtcDateTimeToTimeT(TDateTime utc);

// The program's clock. Tests may replace it; an empty function restores the real one.
TDateTime Now();
void SetClockForTesting(std::function<TDateTime()> clock);

// Minutes such that UTC = local time + bias, daylight saving included.
// The first is the bias in force now (by Now()), the others the one in force at
// the given local or UTC date-time.
int TimeZoneBiasMinutes();
int TimeZoneBiasMinutesAt(TDateTime local);
int TimeZoneBiasMinutesAtUtc(TDateTime utc);

// Tokens (letters in either case): d dd m mm yy yyyy h hh n nn s ss z zzz;
// every other character is copied. An "m" run right after an hour token means
// minutes, so "hh:mm" works as well as "hh:nn".
std::string FormatDateTime(std::string_view format, TDateTime value);

}  // namespace vftp
