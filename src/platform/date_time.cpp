/*
 * Converts between TDateTime day numbers, calendar parts, the C library's clocks, time-zone biases
 * and format text. Encoding turns a date into days since 1970 with DaysFromCivil and shifts them
 * by kUnixEpochDay, adding the time of day as a fraction of kMsPerDay. Decoding goes the other
 * way: it rounds to whole milliseconds, floors to a day and hands the day to CivilFromDays. Local
 * conversions go through localtime_r and mktime, while the UTC ones are plain arithmetic. Now()
 * asks the clock held by TestClock first, and FormatDateTime decodes once and then walks the
 * format in runs of letters.
 */
#include "platform/date_time.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace vftp {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kSecondsPerDay = 86400;
// Day numbers (days since 30 Dec 1899) of 1 Jan 0001 and 1 Jan 10000.
constexpr std::int64_t kFirstDay = -693593;
constexpr std::int64_t kEndDay = 2958466;
// 1 Jan 1970 as a day number.
constexpr std::int64_t kUnixEpochDay = 25569;

// Rounds toward minus infinity, unlike C++ division: FloorDiv(-1, 400) is -1 where -1 / 400 is 0,
// so days and years before the epoch land in the right era.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// Days since 1 Jan 1970 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March so the leap day falls last; January and February 2000 belong to
    // year 1999 here.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    // Months run March = 0 to February = 11, and (153 * mp + 2) / 5 gives the days before a month
    // counted from 1 March; April (mp 1) gives 31.
    const std::int64_t mp = m > 2 ? m - 3 : m + 9;
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    // Day within the 400-year era: 365 a year plus a leap day every 4th year minus one every
    // 100th; the 400th-year leap day is held in the era length 146097.
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1 Jan 1970 traces to y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: shifts to days from the same March origin, finds the era, then the
// year within it with the leap-day corrections undone, then month and day, moving January and
// February back to the next year.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Function-local static, made on first use; empty means the real clock.
std::function<TDateTime()>& TestClock() {
    static std::function<TDateTime()> clock;
    return clock;
}

std::tm PartsToTm(const DateTimeParts& p) {
    std::tm t{};
    t.tm_year = p.year - 1900;
    t.tm_mon = p.month - 1;
    t.tm_mday = p.day;
    t.tm_hour = p.hour;
    t.tm_min = p.minute;
    t.tm_sec = p.second;
    t.tm_isdst = -1;  // let the C library decide whether daylight saving applies
    return t;
}

// tm_gmtoff is seconds east of UTC, so UTC+2 (7200) gives -120, which keeps UTC = local + bias; a
// failed localtime_r gives 0.
int BiasOfTimeT(std::time_t t) {
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return 0;
    }
    return static_cast<int>(-local.tm_gmtoff / 60);
}

// Zero-pads to width; width 0 means no padding, and longer numbers are never cut: 2024 at width 2
// stays "2024".
void AppendNumber(std::string& out, int value, int width) {
    std::string digits = std::to_string(value);
    if (digits.size() < static_cast<std::size_t>(width)) {
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    }
    out += digits;
}

// ASCII only, independent of the locale.
char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month gives 0, so TryEncodeDate then rejects every day.
    if (month < 1 || month > 12) {
        return 0;
    }
    return (month == 2 && IsLeapYear(year)) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return false;
    }
    // 1 Jan 1970 gives 0 + 25569 = 25569; 30 Dec 1899 gives 0.
    result = static_cast<TDateTime>(DaysFromCivil(year, month, day) + kUnixEpochDay);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999) {
        return false;
    }
    // 12:00:00.000 is 43200000 ms, divided by 86400000 gives 0.5.
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    result = static_cast<TDateTime>(ms) / static_cast<TDateTime>(kMsPerDay);
    return true;
}

bool TryEncodeDateTime(const DateTimeParts& p, TDateTime& result) {
    TDateTime date = 0;
    TDateTime time = 0;
    if (!TryEncodeDate(p.year, p.month, p.day, date) || !TryEncodeTime(p.hour, p.minute, p.second, p.msec, time)) {
        return false;
    }
    // Before 30 Dec 1899 the date part is negative and the time still adds: -1 + 0.5 = -0.5, which
    // DecodeDateTime floors back to day -1 at 12:00.
    result = date + time;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result)) {
        throw std::invalid_argument("Invalid argument to date encode");
    }
    return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    TDateTime result = 0;
    if (!TryEncodeDateTime({year, month, day, hour, minute, second, msec}, result)) {
        throw std::invalid_argument("Invalid argument to date encode");
    }
    return result;
}

DateTimeParts DecodeDateTime(TDateTime value) {
    // NaN, infinities and values outside years 1 to 9999 are turned away before rounding; year 0
    // in the result is how callers recognise the failure.
    if (!std::isfinite(value) || value < static_cast<TDateTime>(kFirstDay) ||
        value >= static_cast<TDateTime>(kEndDay)) {
        return {};
    }
    // 0.5 becomes 43200000 ms, i.e. day 0 at 12:00:00.000; a value a hair below 1.0 rounds to
    // 86400000 and so carries to midnight of day 1.
    std::int64_t total = std::llround(value * static_cast<TDateTime>(kMsPerDay));
    // Rounding up the very last instant must not leave year 9999.
    total = std::min(total, kEndDay * kMsPerDay - 1);
    // -0.25 gives -21600000 ms, floored to day -1 with 64800000 ms left: 18:00 on 29 Dec 1899.
    const std::int64_t dayNumber = FloorDiv(total, kMsPerDay);
    std::int64_t ms = total - dayNumber * kMsPerDay;

    DateTimeParts p;
    // Day numbers are shifted back to days since 1970, which is what CivilFromDays counts.
    CivilFromDays(dayNumber - kUnixEpochDay, p.year, p.month, p.day);
    p.msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    p.second = static_cast<int>(ms % 60);
    ms /= 60;
    p.minute = static_cast<int>(ms % 60);
    p.hour = static_cast<int>(ms / 60);
    return p;
}

TDateTime DateTimeFromTimespec(const timespec& ts) {
    std::tm local{};
    // The local calendar fields are encoded as they are; a failure gives 0, the same value as
    // midnight of 30 Dec 1899.
    if (localtime_r(&ts.tv_sec, &local) == nullptr) {
        return 0;
    }
    TDateTime result = 0;
    const DateTimeParts p{local.tm_year + 1900,
                          local.tm_mon + 1,
                          local.tm_mday,
                          local.tm_hour,
                          local.tm_min,
                          std::min(local.tm_sec, 59),  // a leap second counts as :59
                          static_cast<int>(ts.tv_nsec / 1000000)};
    // Years outside 1 to 9999 fail the encoding and give 0.
    if (!TryEncodeDateTime(p, result)) {
        return 0;
    }
    return result;
}

TDateTime DateTimeFromTimeT(std::time_t t) {
    timespec ts{};
    ts.tv_sec = t;
    return DateTimeFromTimespec(ts);
}

timespec DateTimeToTimespec(TDateTime local) {
    timespec ts{};
    // -1 is the failure value; year 0 means DecodeDateTime rejected the input.
    ts.tv_sec = -1;
    const DateTimeParts p = DecodeDateTime(local);
    if (p.year == 0) {
        return ts;
    }
    std::tm t = PartsToTm(p);
    // mktime reads the parts as local time and, with tm_isdst -1, picks the daylight-saving state
    // itself; on -1 tv_nsec stays 0.
    ts.tv_sec = std::mktime(&t);
    if (ts.tv_sec != -1) {
        ts.tv_nsec = static_cast<long>(p.msec) * 1000000L;
    }
    return ts;
}

std::time_t DateTimeToTimeT(TDateTime local) { return DateTimeToTimespec(local).tv_sec; }

TDateTime UtcDateTimeFromTimeT(std::time_t t) {
    const std::int64_t secs = static_cast<std::int64_t>(t);
    // Floor division keeps instants before 1970 on the right day: t = -1 gives day -1 plus
    // 86399/86400, 23:59:59 on 31 Dec 1969.
    const std::int64_t days = FloorDiv(secs, kSecondsPerDay);
    const std::int64_t rest = secs - days * kSecondsPerDay;
    return static_cast<TDateTime>(days + kUnixEpochDay) +
           static_cast<TDateTime>(rest) / static_cast<TDateTime>(kSecondsPerDay);
}

std::optional<std::time_t> UtcDateTimeToTimeT(TDateTime utc) {
    const DateTimeParts p = DecodeDateTime(utc);
    if (p.year == 0) {
        return std::nullopt;
    }
    // Milliseconds are dropped, so the result is truncated to whole seconds.
    const std::int64_t secs =
        DaysFromCivil(p.year, p.month, p.day) * kSecondsPerDay + (p.hour * 60LL + p.minute) * 60 + p.second;
    return static_cast<std::time_t>(secs);
}

TDateTime Now() {
    if (const auto& clock = TestClock()) {
        return clock();
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return DateTimeFromTimespec(ts);
}

void SetClockForTesting(std::function<TDateTime()> clock) { TestClock() = std::move(clock); }

int TimeZoneBiasMinutes() { return TimeZoneBiasMinutesAt(Now()); }

// The local date-time is turned into an instant with mktime so the bias is the one in force on
// that date; an undecodable value falls back to the current instant.
int TimeZoneBiasMinutesAt(TDateTime local) {
    const DateTimeParts p = DecodeDateTime(local);
    if (p.year == 0) {
        return BiasOfTimeT(std::time(nullptr));
    }
    std::tm t = PartsToTm(p);
    return BiasOfTimeT(std::mktime(&t));
}

int TimeZoneBiasMinutesAtUtc(TDateTime utc) {
    const std::optional<std::time_t> t = UtcDateTimeToTimeT(utc);
    // An out-of-range UTC value also falls back to the current instant.
    return BiasOfTimeT(t ? *t : std::time(nullptr));
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
    // An invalid value still formats, from all-zero parts: "yyyy" then gives "0000".
    const DateTimeParts p = DecodeDateTime(value);
    std::string out;
    char lastToken = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        // Letters are grouped into runs regardless of case, so "dD" is one run; any non-letter is
        // copied and ends the run.
        char token = UpperLetter(c);
        if (token < 'A' || token > 'Z') {
            out += c;
            ++i;
            continue;
        }
        std::size_t count = 1;
        while (i + count < format.size() && UpperLetter(format[i + count]) == token) {
            ++count;
        }
        // "hh:mm" means minutes, as people write it.
        if (token == 'M' && lastToken == 'H') {
            token = 'N';
        }
        // Separators do not reset the last token, so "h:m" and "hh mm" read minutes while
        // "yyyy-mm" reads the month.
        lastToken = token;
        switch (token) {
            case 'Y':
                if (count <= 2) {
                    AppendNumber(out, p.year % 100, 2);
                } else {
                    AppendNumber(out, p.year, 4);
                }
                break;
            // "z" and "zz" give the plain number, "zzz" pads to three: 7 ms becomes "7" or "007".
            case 'Z': AppendNumber(out, p.msec, count <= 2 ? 0 : 3); break;
            case 'D':
            case 'M':
            case 'H':
            case 'N':
            case 'S': {
                const int field = token == 'D'   ? p.day
                                  : token == 'M' ? p.month
                                  : token == 'H' ? p.hour
                                  : token == 'N' ? p.minute
                                                 : p.second;
                // Longer runs repeat the field: "ddd" is "dd" then "d".
                for (std::size_t left = count; left > 0; left -= std::min<std::size_t>(left, 2)) {
                    // Day 5 with "ddd": three left pads to "05", one left gives "5", so "055".
                    AppendNumber(out, field, left >= 2 ? 2 : 0);
                }
                break;
            }
            // Any other letter run is copied as written.
            default: out.append(format.substr(i, count)); break;
        }
        i += count;
    }
    return out;
}

}  // namespace vftp
